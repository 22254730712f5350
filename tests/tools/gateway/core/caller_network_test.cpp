// What the per-address limit counts a caller's calls under, for the widths a sysop may give.
#include "tools/gateway/core/caller_network.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

TEST(ToolsGatewayCallerNetwork, AddressesCountUnderTheirNetwork) {
    struct Case {
        const char* address;
        NetworkBits bits;
        const char* network;
    };
    const Case cases[] = {
        // The defaults: an IPv4 address alone, an IPv6 caller's /64.
        {"192.0.2.7", {}, "192.0.2.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", {}, "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", {}, "2001:db8:1:2::/64"},
        {"::1", {}, "::/64"},
        // Bits that do not fall on a byte or a group.
        {"192.0.2.255", {25, 64}, "192.0.2.128/25"},
        {"10.255.255.255", {12, 64}, "10.240.0.0/12"},
        {"2001:db8:ffff::1", {32, 36}, "2001:db8:f000::/36"},
        // The whole address, and none of it.
        {"2001:db8::1", {32, 128}, "2001:db8::1"},
        {"192.0.2.7", {0, 0}, "0.0.0.0/0"},
        {"2001:db8::1", {0, 0}, "::/0"},
        // An IPv4 address written as IPv6 counts as the IPv4 one, by the IPv4 width.
        {"::ffff:192.0.2.7", {24, 64}, "192.0.2.0/24"},
        {"::ffff:192.0.2.7", {}, "192.0.2.7"},
        // Not an address (no transport gives one): its own key, unchanged.
        {"not-an-address", {24, 64}, "not-an-address"},
        {"", {24, 64}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallerNetwork(c.address, c.bits), c.network)
            << c.address << " by " << c.bits.v4 << "," << c.bits.v6;
    }
}

}  // namespace
}  // namespace tools
