// The launcher's side of a board that listens for its door (ENiGMA½'s io: socket): the
// caller's line is a connection to that board.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

namespace tools {

// How long a board that does not answer is given.
inline constexpr std::chrono::milliseconds ConnectPatience{10000};

// The board cannot be reached; what() is the sysop's line.
class BoardConnectionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Connects to HOST:PORT ([ADDRESS]:PORT for IPv6); the connected socket, blocking, or
// BoardConnectionError saying why.
int ConnectToBoard(const std::string& hostPort);

}  // namespace tools
