// Puts the caller's line on standard input/output before the door starts.
#pragma once

#include <string>

namespace tools {

// Moves the descriptor a board handed over (DOOR32.SYS) onto 0 and 1, in blocking mode.
// False, with `error` set, when `handle` is not open in this process.
bool TakeCallerHandle(int handle, std::string& error);

}  // namespace tools
