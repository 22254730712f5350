// The doors that offer their console: found by their sockets in the console directories this
// user can trust, each asked for its hello and its screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/console_place.h"
#include "platform/host/console_protocol.h"
#include "tools/console/status_line.h"

namespace tools {

struct DoorSocket {
    std::string path;
    host::ConsoleSocketName name;
};

struct FoundDoors {
    std::vector<DoorSocket> sockets;  // by node, then process
    std::vector<std::string> looked;  // the directories looked in
    std::vector<std::string> notes;   // a clause for each place passed over, and why
};

// Every door socket in the console directories of this user (see console_place.h), the
// stale ones of doors that died removed first.
FoundDoors FindDoorSockets();

// What a door says about itself when asked.
struct DoorAnswer {
    std::optional<host::ConsoleHello> hello;
    std::optional<StatusLine> status;
};

// How long a door has to answer, from its connection; how long asking all of them takes at
// most; how many are asked at once. A door that does not answer in time (or at all) costs
// the others nothing.
constexpr int AskEachMs = 1000;
constexpr int AskAllMs = 3000;
constexpr std::size_t AskedAtOnce = 64;

// Asks every door for its hello and, with `screenToo`, the first screen (for the status
// bar); answers in the order of `doors`, empty for a door that did not answer in time.
std::vector<DoorAnswer> AskDoors(const std::vector<DoorSocket>& doors, bool screenToo);

// Why this user's console must not attach to the socket at `path` (one line for the sysop);
// empty when it may: the socket is in a console directory this user can trust.
std::string RefusedSocket(const std::string& path);

// Connects to a door's console socket, waiting a moment for a door whose queue of
// connections is full; -1 with errno set when it cannot.
int ConnectToDoor(const std::string& path);

}  // namespace tools
