// Where the caller is before the door starts, and what the launcher may say on that line.
#pragma once

#include <unistd.h>

#include <string>

#include "tools/common/nodes/door_process.h"

namespace tools {

// The descriptors the door gets as its standard input and output.
struct CallerLine {
    int in = STDIN_FILENO;
    int out = STDOUT_FILENO;
};

// Whether `handle` is open in this process: a board's DOOR32.SYS may name a handle it
// never handed down (one of its own, or a socket only its own platform could pass).
bool Inherited(int handle);
// Whether `handle` is open here on a socket.
bool InheritedSocket(int handle);

// Puts the line on standard input/output, in blocking mode, so that the door waits in poll
// and takes a failed write for a lost carrier. std::runtime_error with the sysop's line on
// failure.
void PutOnStandardIo(CallerLine& line);

// Standard error is the caller's line too (one pseudo-terminal for all three, say):
// nothing meant for the sysop may go there.
bool ErrorsReachCaller(const CallerLine& line);

// How long the unavailable line stays on a caller's screen at least: the board redraws its
// own screen the moment the launcher ends. As long as the door's own waits after its lines.
inline constexpr int UnavailableShownMs = 3000;

// Sends DoorUnavailableLine (the gateway's too), waiting a moment at most for a line that
// takes nothing, then stays UnavailableShownMs while the caller is still there: on a
// terminal, a pipe or a socket whose far end has not hung up (a standard input of /dev/null
// or a file has no caller behind it).
void TellCallerUnavailable(const CallerLine& line);

}  // namespace tools
