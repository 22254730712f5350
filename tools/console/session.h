// One sysop's terminal attached to a door's console: the door's local screen painted as a
// local run paints it, with one line of the console's own on the terminal's last row, and
// what the sysop types sent to the door's local keyboard, until the sysop detaches or the
// door lets go. The sysop can hang the caller up from here, after saying yes to a question
// on the console's line. The terminal is put back as it was found on every end.
#pragma once

#include <string>

namespace tools {

// Ctrl-]: detaches. Ctrl-X: asks whether to hang the caller up; Y (or y) does, any other
// key goes back. Neither key, nor the answer, is sent to the door.
constexpr unsigned char DetachKey = 0x1D;
constexpr unsigned char HangUpKey = 0x18;

struct SessionEnd {
    int exitCode = 0;
    std::string message;  // one line for the sysop, said once the terminal is back
};

// Attaches the terminal on inFd/outFd to the console socket at `path`.
SessionEnd AttachConsole(const std::string& path, int inFd, int outFd);

}  // namespace tools
