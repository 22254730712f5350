#include "tools/gateway/core/caller_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tools {

namespace {

// Clears every bit of the address past the first `bits`.
void KeepLeading(in6_addr& address, int bits) {
    for (std::size_t i = 0; i < sizeof address.s6_addr; ++i) {
        const int kept = std::clamp(bits - static_cast<int>(i) * 8, 0, 8);
        address.s6_addr[i] = static_cast<std::uint8_t>(address.s6_addr[i] & (0xFF00U >> kept));
    }
}

void KeepLeading(in_addr& address, int bits) {
    const std::uint32_t mask = bits <= 0 ? 0 : 0xFFFFFFFFU << (32 - std::min(bits, 32));
    address.s_addr &= htonl(mask);
}

}  // namespace

std::string CallerNetwork(std::string_view address, NetworkBits bits) {
    std::string text(address);
    in_addr v4{};
    in6_addr v6{};
    char shown[INET6_ADDRSTRLEN] = "";
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1 && !IN6_IS_ADDR_V4MAPPED(&v6)) {
        KeepLeading(v6, bits.v6);
        inet_ntop(AF_INET6, &v6, shown, sizeof shown);
        return bits.v6 >= 128 ? shown : std::string(shown) + "/" + std::to_string(bits.v6);
    }
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
    } else if (inet_pton(AF_INET, text.c_str(), &v4) != 1) {
        return text;
    }
    KeepLeading(v4, bits.v4);
    inet_ntop(AF_INET, &v4, shown, sizeof shown);
    return bits.v4 >= 32 ? shown : std::string(shown) + "/" + std::to_string(bits.v4);
}

}  // namespace tools
