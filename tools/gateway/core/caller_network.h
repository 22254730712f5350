// What the per-address limit counts calls by: the caller's network, as wide as the sysop says
// (--per-network). One IPv6 client is commonly given a whole /64, and a caller with a few
// IPv4 addresses of one network is still one caller.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// Leading bits of an address that name the network a call is counted under.
struct NetworkBits {
    int v4 = 32;
    int v6 = 64;
};

// The network `address` (numeric, as PeerOf gives it) is counted under: "192.0.2.0/24",
// "2001:db8::/64"; the address itself where the bits take all of it ("192.0.2.7"). An IPv4
// address written as IPv6 (::ffff:192.0.2.7) counts as the IPv4 one. Anything else is its
// own key, as given.
std::string CallerNetwork(std::string_view address, NetworkBits bits);

}  // namespace tools
