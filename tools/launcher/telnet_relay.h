// A telnet call through the launcher: the caller's connection on one side, the door on a
// socket pair on the other, the shared telnet filter between them. The launcher stays for
// the call; queues are bounded both ways, and a hang-up on either side ends the call within
// moments.
#pragma once

#include <csignal>

#include "tools/common/nodes/door_process.h"
#include "tools/common/telnet/filter.h"
#include "tools/launcher/caller_line.h"

namespace tools {

// Set by the launcher's signal handlers; looked at between two rounds of the relay.
struct RelaySignals {
    volatile std::sig_atomic_t hangUp = 0;     // SIGHUP: the board has hung up
    volatile std::sig_atomic_t terminate = 0;  // SIGTERM, SIGINT: end the call
};

// Relays until the door has ended and the caller has what the door sent; returns the door's
// wait status. The caller's descriptors are closed at the end.
int RelayTelnetCall(const CallerLine& line, DoorProcess& door, const TelnetSettings& settings,
                    const RelaySignals& signals);

}  // namespace tools
