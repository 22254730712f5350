// What a board tells a door about one call, whatever drop file it came in.
#pragma once

#include <stdexcept>
#include <string>

namespace tools {

struct CallInfo {
    std::string callerName;
    bool local = false;
    // DOOR32.SYS on a serial or telnet line: the descriptor the board left open for the
    // caller; -1 for none (the caller is on standard input/output).
    int commHandle = -1;
    // DOOR32.SYS comm type 2: the line is a telnet connection.
    bool telnet = false;
    // DOOR32.SYS comm type 0 (local): the handle it names all the same, which WWIV on Linux
    // makes the caller's telnet socket; -1 for none.
    int localHandle = -1;
    long baudRate = 0;
    long minutesLeft = 0;
    bool ansi = true;
    long node = 1;
};

// A drop file that cannot be used; what() is one line naming the file and the fault.
class DropFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tools
