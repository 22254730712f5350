// The server's listening socket.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

// Listens on `address` (an IPv4 or IPv6 literal) and `port` (0: any free port); returns the
// socket and puts the port taken into `bound`. std::system_error or invalid_argument on faults.
int ListenOn(const std::string& address, std::uint16_t port, std::uint16_t& bound);

}  // namespace tools
