#include "platform/runtime.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/machine.h"

ExitProc ExitHook = nullptr;

namespace {

// Unwinds the program to the end-of-program sequence.
struct ProgramHalt {
    std::uint8_t exitCode;
    std::uint16_t errorCode;  // 0: a plain halt
};

bool Ending = false;

// The host hears of every fatal error, also of those the exit hook's halt drops.
void NoteRunError(std::uint16_t code) {
    if (HostHooks* hooks = TheMachine().hooks) hooks->RunErrorRaised(code);
}

void ReportError(std::uint16_t code) {
    String text("Runtime error ");
    text.Append(UnsignedToText(code));
    text.Append(" at 0000:0000.\r\n");
    for (std::size_t i = 0; i < text.Length(); ++i) DosConsoleOut(text[i]);
}

}  // namespace

void Halt(std::uint8_t code) {
    throw ProgramHalt{code, 0};
}

void RunError(std::uint16_t code) {
    throw ProgramHalt{static_cast<std::uint8_t>(code & 0xFF), code};
}

bool ProgramEnding() {
    return Ending;
}

int RunProgram(void (*body)()) {
    Ending = false;
    ProgramHalt end{0, 0};
    try {
        body();
    } catch (const ProgramHalt& h) {
        end = h;
        if (h.errorCode != 0) NoteRunError(h.errorCode);
    }
    Ending = true;
    while (ExitHook != nullptr) {
        const ExitProc hook = ExitHook;
        ExitHook = nullptr;
        try {
            hook();
        } catch (const ProgramHalt& h) {
            // A halt from inside a hook starts the sequence again with its own code.
            end = h;
            if (h.errorCode != 0) NoteRunError(h.errorCode);
        }
    }
    if (end.errorCode != 0) ReportError(end.errorCode);
    MachineFlush();
    Ending = false;
    return end.exitCode;
}

namespace {

// Fills the buffer when it is used up; a failed read after the open is fatal.
bool Fill(TextFile& f) {
    if (f.position < f.count) return true;
    if (f.atPhysicalEnd) return false;
    const int n = DosRead(f.handle, f.buffer, TextFile::BufferSize);
    if (n < 0) RunError(ErrorDiskRead);
    f.position = 0;
    f.count = static_cast<std::uint16_t>(n);
    if (n == 0) f.atPhysicalEnd = true;
    return n > 0;
}

void RequireOpen(const TextFile& f) {
    if (!f.isOpen) RunError(ErrorFileNotOpen);
}

// The next byte without taking it; -1 at the end of the file (Ctrl-Z included).
int Peek(TextFile& f) {
    if (!Fill(f)) return -1;
    const std::uint8_t b = f.buffer[f.position];
    return b == 0x1A ? -1 : b;
}

// The length of the run of line bytes at the buffer position: up to a CR, a Ctrl-Z or the
// end of what the buffer holds. Lines are found a buffer at a time, not a byte at a time.
std::size_t LineRun(const TextFile& f) {
    const std::uint8_t* at = f.buffer + f.position;
    std::size_t run = static_cast<std::size_t>(f.count - f.position);
    if (const void* cr = std::memchr(at, 0x0D, run))
        run = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - at);
    if (const void* end = std::memchr(at, 0x1A, run))
        run = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - at);
    return run;
}

// Skips the rest of the line and its end: CR, and an LF right after it.
void SkipLineEnd(TextFile& f) {
    while (Fill(f)) {
        const std::size_t run = LineRun(f);
        f.position = static_cast<std::uint16_t>(f.position + run);
        if (f.position == f.count) continue;
        if (f.buffer[f.position] == 0x1A) return;  // the end of the file stays
        ++f.position;
        if (Peek(f) == 0x0A) ++f.position;
        return;
    }
}

}  // namespace

bool TextOpen(TextFile& f, std::string_view name) {
    f.isOpen = false;
    f.handle = DosOpen(name);
    if (f.handle < 0) return false;
    f.isOpen = true;
    f.atPhysicalEnd = false;
    f.position = 0;
    f.count = 0;
    return true;
}

void TextClose(TextFile& f) {
    if (f.isOpen) DosClose(f.handle);
    f.isOpen = false;
    f.handle = -1;
}

bool TextEof(TextFile& f) {
    RequireOpen(f);
    return Peek(f) < 0;
}

std::size_t TextReadLine(TextFile& f, std::uint8_t* dest, std::size_t max) {
    RequireOpen(f);
    std::size_t n = 0;
    while (n < max && Fill(f)) {
        const std::size_t run = LineRun(f);
        const std::size_t take = run < max - n ? run : max - n;
        std::memcpy(dest + n, f.buffer + f.position, take);
        n += take;
        f.position = static_cast<std::uint16_t>(f.position + take);
        if (f.position < f.count) break;  // at the line's end, or the field is full
    }
    SkipLineEnd(f);
    return n;
}

std::uint8_t TextReadByte(TextFile& f) {
    RequireOpen(f);
    const int c = Peek(f);
    if (c < 0) return 0x1A;
    ++f.position;
    return static_cast<std::uint8_t>(c);
}

std::int32_t TextReadNumberToken(TextFile& f) {
    RequireOpen(f);
    int c;
    while ((c = Peek(f)) >= 0 && c <= 0x20) ++f.position;
    if (c < 0) return 0;
    char token[32];
    std::size_t n = 0;
    while (n < sizeof token && (c = Peek(f)) > 0x20) {
        token[n++] = static_cast<char>(c);
        ++f.position;
    }
    std::int32_t value = 0;
    if (!ParseNumber(std::string_view(token, n), value)) RunError(ErrorInvalidNumber);
    SkipLineEnd(f);
    return value;
}
