// The doors that offer their console: found by their sockets in the console directories,
// each asked for its hello and its screen.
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

// Every door socket in the directories a console looks in (those that are private to this
// user, or to anyone when run by root), the stale ones of doors that died removed first.
// `looked` gets the directories looked in.
std::vector<DoorSocket> FindDoorSockets(std::vector<std::string>* looked = nullptr);

// What a door says about itself when asked.
struct DoorAnswer {
    std::optional<host::ConsoleHello> hello;
    std::optional<StatusLine> status;
};

// Connects, takes the hello and the first screen, and lets go; waits at most timeoutMs.
DoorAnswer AskDoor(const std::string& path, int timeoutMs);

// Connects to a door's console socket without waiting; -1 with errno set when it cannot.
int ConnectToDoor(const std::string& path);

}  // namespace tools
