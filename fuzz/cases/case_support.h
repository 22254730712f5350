// What every fuzz case shares: reading the input, the door's start in a chosen mode on the
// simulated PC, and the checks that every end of the door must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "door/door_exit.h"
#include "door/door_info.h"
#include "door/drop_files.h"
#include "platform/runtime.h"
#include "platform/sim/machine.h"
#include "serial/port_state.h"
#include "serial/uart_driver.h"
#include "support/program_state.h"

namespace fuzzcase {

// The input, taken from the front; a byte past the end reads as 0.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    std::size_t Left() const { return size_ - pos_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::string Take(std::size_t n) {
        if (n > Left()) n = Left();
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    std::string Rest() { return Take(Left()); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The fault a case found, or empty.
using Fault = std::string;

inline void Note(Fault& fault, const std::string& what) {
    if (fault.empty()) fault = what;
}

// The ways the door can meet its caller in the simulated PC.
struct DoorMode {
    bool local = false;  // port 0: the local screen and keyboard alone
    bool ansi = true;
};

inline DoorMode ModeFromBits(std::uint8_t bits) {
    return {(bits & 1) != 0, (bits & 2) != 0};
}

// A DOOR.SYS for a caller with the given minutes, on FOSSIL port index 0 or local.
inline std::string DoorSysFor(DoorMode mode, int minutes = 60) {
    std::string s = "FUZZ CALLER\r\n";
    s += mode.local ? "0\r\n" : "1\r\n";
    s += "2400\r\n" + std::to_string(minutes) + "\r\n";
    s += mode.ansi ? "GR\r\n" : "M\r\n";
    s += "1\r\n";
    return s;
}

// A fresh PC and a fresh program, as a new process would have them.
inline std::unique_ptr<sim::SimMachine> FreshMachine() {
    auto m = std::make_unique<sim::SimMachine>();
    ResetProgramState();
    return m;
}

// A PC with the drop file for the mode; the caller's FOSSIL port attached when not local.
inline std::unique_ptr<sim::SimMachine> MachineFor(DoorMode mode, int minutes = 60) {
    auto m = FreshMachine();
    m->AddFile("DOOR.SYS", DoorSysFor(mode, minutes));
    if (!mode.local) m->AttachFossilCaller(0);
    return m;
}

// The door's start as the title routine makes it, without the banner.
inline void StartDoor() {
    InstallDoorExit();
    ReadDoorSys();
    OpenPort();
}

// Every end: exit code 0 (a run-time error that escaped the door exit would leave its
// code), the exit hook emptied, the port handed back, and the end within the virtual time
// the case allows.
inline void CheckEnd(Fault& fault, const sim::SimMachine& m, int exitCode, std::int64_t boundMs) {
    if (exitCode != 0) Note(fault, "exit code " + std::to_string(exitCode));
    if (ExitHook != nullptr) Note(fault, "the exit hook still holds a procedure");
    if (PortState.PortOpen) Note(fault, "the UART port is still open");
    // The last FOSSIL initialise must be followed by a deinitialise for the same port.
    int open = -1;
    for (const sim::FossilCallRecord& call : m.FossilCalls()) {
        if (call.Function() == 0x04 && call.result == 0x1954) open = call.dx;
        if (call.Function() == 0x05 && call.dx == open) open = -1;
    }
    if (open >= 0) Note(fault, "FOSSIL port " + std::to_string(open) + " was not released");
    if (m.ElapsedSinceStart() > boundMs)
        Note(fault, "ran " + std::to_string(m.ElapsedSinceStart()) +
                        " ms of virtual time, more than " + std::to_string(boundMs));
}

// The local screen's cursor must stay on the 25 x 80 screen.
inline void CheckCursor(Fault& fault, const LocalScreen& screen) {
    if (screen.cursorRow < 0 || screen.cursorRow >= LocalScreen::Rows || screen.cursorColumn < 0 ||
        screen.cursorColumn >= LocalScreen::Columns)
        Note(fault, "cursor left the screen at row " + std::to_string(screen.cursorRow) +
                        " column " + std::to_string(screen.cursorColumn));
}

}  // namespace fuzzcase
