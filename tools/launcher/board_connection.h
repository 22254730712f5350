// The launcher's side of a board that listens for its door (ENiGMA½'s io: socket): the
// caller's line is a connection to that board.
#pragma once

#include <chrono>
#include <string>

namespace tools {

// How long a board that does not answer is given.
inline constexpr std::chrono::milliseconds ConnectPatience{10000};

// Connects to HOST:PORT ([ADDRESS]:PORT for IPv6); the connected socket, blocking, or -1
// with `error` saying why.
int ConnectToBoard(const std::string& hostPort, std::string& error);

}  // namespace tools
