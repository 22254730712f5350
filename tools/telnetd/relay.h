// Moves bytes between a telnet client and the door until one of them is gone.
#pragma once

#include <csignal>

#include "tools/telnetd/door_process.h"

namespace tools {

// Runs the session on `client` (a connected socket). When the client hangs up, or `stop`
// is raised, the door's input is closed and its remaining output drained; when the door
// ends its output, what is left for the client is sent (for a few seconds at most).
// Returns with the door's line drained; the caller closes the client and reaps the door.
void RelaySession(int client, DoorProcess& door, const volatile std::sig_atomic_t& stop);

}  // namespace tools
