// The language run time: the exit hook, halts, fatal run-time errors, the end-of-program
// sequence, and text files read through a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text.h"

using ExitProc = void (*)();

// The run time's single slot for the procedure to run when the program ends.
extern ExitProc ExitHook;

// Run-time error codes the program can raise.
enum RunErrorCode : std::uint16_t {
    ErrorDiskRead = 100,
    ErrorFileNotOpen = 103,
    ErrorInvalidNumber = 106,
    ErrorRangeCheck = 201,
};

// Ends the program with an exit code; a halt clears any pending run-time error.
[[noreturn]] void Halt(std::uint8_t code);
// Ends the program with a fatal run-time error (exit code = the error's code).
[[noreturn]] void RunError(std::uint16_t code);

// Runs the program's main body, then the end-of-program sequence: while the exit hook
// holds a procedure it is taken out and called, and a halt from inside it starts the
// sequence again with the new exit code. Then output is flushed, a pending run-time
// error is reported on the console, and the exit code is returned.
int RunProgram(void (*body)());

// True while the end-of-program sequence runs (a host signal then changes nothing).
bool ProgramEnding();

// A text file read through an 8192-byte buffer. A line ends at CR, and an LF right after
// the CR belongs to the line end; a Ctrl-Z or the physical end ends the file.
struct TextFile {
    static constexpr std::size_t BufferSize = 8192;
    int handle = -1;
    bool isOpen = false;
    bool atPhysicalEnd = false;
    std::uint16_t position = 0;
    std::uint16_t count = 0;
    std::uint8_t buffer[BufferSize];
};

// Opens a file of the current directory; false when it cannot be opened.
bool TextOpen(TextFile& file, std::string_view name);
template <std::size_t N>
bool TextOpen(TextFile& file, const ShortString<N>& name) {
    return TextOpen(file, name.View());
}
void TextClose(TextFile& file);

// True at a Ctrl-Z or the physical end. A fatal error on a file that is not open.
bool TextEof(TextFile& file);

// Reads a line into a field of max characters: the first max characters are kept and the
// rest of the line, its end included, is skipped. At the end of the file: an empty line.
std::size_t TextReadLine(TextFile& file, std::uint8_t* dest, std::size_t max);
template <std::size_t N>
void TextReadLine(TextFile& file, ShortString<N>& line) {
    line.len = static_cast<std::uint8_t>(TextReadLine(file, line.data, N));
}

// Reads the next byte as it is (line ends included); 1Ah at the end of the file.
std::uint8_t TextReadByte(TextFile& file);

// Reads a number token: bytes up to 20h (line ends included) are skipped, the token is
// the following run of bytes above 20h, at most 32 of them, and the rest of its line is
// skipped. 0 at the end of the file; a token that is not a number is a fatal error.
std::int32_t TextReadNumberToken(TextFile& file);
