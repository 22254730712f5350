// The host build of the machine: the real clock, the terminal or the caller's line on
// standard input/output, and the files of the current directory.
#pragma once

#include <string>

#include "base/sysop_log.h"

namespace host {
class ModemLines;
}

// Where the host machine finds the sysop's terminal or the caller's line.
struct HostWiring {
    int inFd = 0;
    int outFd = 1;
    // The modem lines of a serial device on inFd/outFd. nullptr: inFd is looked at, and a
    // serial device found there is driven through its own lines. Set, the descriptors are
    // taken as a serial device with these lines (a test stands a pseudo-terminal in).
    host::ModemLines* modem = nullptr;
    // The sysop's line about an end that went wrong: standard error (-1: none; it is left
    // out anyway when it is the caller's line) and the system log's socket ("": none).
    int errFd = 2;
    std::string logSocket = base::SystemLogSocket();
};

// Builds the host machine, runs the program on it and returns the exit code, with the
// terminal (and a serial device's modem lines) put back as they were found.
int RunOnHost(void (*body)());
int RunOnHost(const HostWiring& wiring, void (*body)());
