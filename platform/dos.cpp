#include "platform/dos.h"

#include "platform/machine.h"

namespace {

// DOS takes a bare file name here: anything that could reach outside the current
// directory, or that no DOS name could hold, opens nothing.
bool PlainFileName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    }
    return name.find("..") == std::string_view::npos;
}

}  // namespace

int DosOpen(std::string_view name) {
    MachineEnter();
    MachineActivity();
    if (!PlainFileName(name)) return -1;
    return TheMachine().files->Open(name);
}

int DosRead(int handle, std::uint8_t* buffer, std::size_t count) {
    MachineEnter();
    MachineActivity();
    return TheMachine().files->Read(handle, buffer, count);
}

void DosClose(int handle) {
    MachineEnter();
    TheMachine().files->Close(handle);
}

void DosConsoleOut(std::uint8_t ch) {
    MachineEnter();
    MachineActivity();
    Machine& m = TheMachine();
    m.screen.AnsiOut(ch);
    if (m.console != nullptr) m.console->ConsoleByte(ConsoleChannel::Dos, ch);
}

DosTime DosGetTime() {
    MachineEnter();
    constexpr std::int64_t day = 86400000;
    std::int64_t ms = TheMachine().time->NowMs() % day;
    if (ms < 0) ms += day;
    DosTime t;
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.hundredths = static_cast<int>(ms / 10 % 100);
    return t;
}

InterruptHandler DosGetVector(std::uint8_t vector) {
    MachineEnter();
    return TheMachine().vectors[vector];
}

void DosSetVector(std::uint8_t vector, InterruptHandler handler) {
    MachineEnter();
    TheMachine().vectors[vector] = handler;
}
