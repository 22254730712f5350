// A machine for running the door's own readers on a directory: the files of the current
// directory as the door finds them, a clock that stands still, no keyboard, a FOSSIL driver
// with a quiet caller on each of the four ports (as the host gives one), and the console's
// output kept. Nothing is shown and nothing waits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/runtime.h"

namespace tools {

// The exit codes a piece of the door ends with on the run-time errors its readers raise (the
// low byte of the error's number, as the run time halts with it).
inline constexpr int RangeCheckExit = ErrorRangeCheck & 0xFF;
inline constexpr int InvalidNumberExit = ErrorInvalidNumber & 0xFF;

// What a piece of the door did when run to its end.
struct DoorOutcome {
    int exitCode = 0;
    bool finished = false;  // it returned, rather than ending the program
    std::string console;    // what it wrote to the local screen
};

class QuietMachine : private Clock, private Keyboard, private ConsoleSink {
  public:
    QuietMachine();  // installs itself as the machine
    ~QuietMachine() override;
    QuietMachine(const QuietMachine&) = delete;
    QuietMachine& operator=(const QuietMachine&) = delete;

    // Runs `body` as the run time runs the program: a halt or a fatal run-time error ends
    // it, and the end-of-program sequence follows.
    DoorOutcome Run(void (*body)());

    // The door finds `bytes` under `name` (in any case) instead of the directory's file,
    // until ServeFromDisk.
    void ServeInstead(const std::string& name, const std::string& bytes);
    void ServeFromDisk();

  private:
    class Files;
    class QuietLine;

    std::int64_t NowMs() override;
    void Sleep(std::int64_t ms) override;
    void Idle() override;
    bool KeyWaiting() override { return false; }
    std::uint8_t ReadKey() override { return 0; }
    void ConsoleByte(ConsoleChannel channel, std::uint8_t ch) override;

    Machine machine_;
    std::unique_ptr<Files> files_;
    std::unique_ptr<QuietLine> line_;
    std::string console_;
};

}  // namespace tools
