// One sysop's terminal attached to a door's console: the door's local screen painted as a
// local run paints it, with one line of the console's own on the terminal's last row, and
// what the sysop types sent to the door's local keyboard, until the sysop detaches or the
// door lets go. The terminal is put back as it was found on every end.
#pragma once

#include <string>

namespace tools {

// Ctrl-]: detaches, and is never sent to the door.
constexpr unsigned char DetachKey = 0x1D;

struct SessionEnd {
    int exitCode = 0;
    std::string message;  // one line for the sysop, said once the terminal is back
};

// Attaches the terminal on inFd/outFd to the console socket at `path`.
SessionEnd AttachConsole(const std::string& path, int inFd, int outFd);

}  // namespace tools
