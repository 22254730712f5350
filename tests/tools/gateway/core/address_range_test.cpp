// The boards' addresses as a sysop writes them, and which callers' addresses they take in.
#include "tools/gateway/core/address_range.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

TEST(ToolsGatewayAddressRange, WhichAddressesARangeTakesIn) {
    struct Case {
        const char* range;
        const char* shown;
        std::vector<const char*> in;
        std::vector<const char*> out;
    };
    const Case cases[] = {
        {"127.0.0.0/8",
         "127.0.0.0/8",
         {"127.0.0.1", "127.255.0.9", "::ffff:127.0.0.1"},
         {"128.0.0.1", "::1", "local", "unknown"}},
        {"192.0.2.7", "192.0.2.7/32", {"192.0.2.7"}, {"192.0.2.8"}},
        {"192.0.2.77/25", "192.0.2.77/25", {"192.0.2.0", "192.0.2.127"}, {"192.0.2.128"}},
        {"0.0.0.0/0", "0.0.0.0/0", {"203.0.113.1"}, {"2001:db8::1"}},
        {"[2001:db8::]/33", "2001:db8::/33", {"2001:db8:7fff::1"}, {"2001:db8:8000::1", "::1"}},
        {"::1", "::1/128", {"::1"}, {"127.0.0.1", "::2"}},
    };
    for (const Case& c : cases) {
        AddressRange range;
        std::string error;
        ASSERT_TRUE(AddressRange::Parse(c.range, range, error)) << c.range << ": " << error;
        EXPECT_EQ(range.Text(), c.shown);
        for (const char* address : c.in)
            EXPECT_TRUE(range.Contains(address)) << c.range << " " << address;
        for (const char* address : c.out)
            EXPECT_FALSE(range.Contains(address)) << c.range << " " << address;
    }
}

TEST(ToolsGatewayAddressRange, WhatIsNoRange) {
    const std::pair<const char*, const char*> cases[] = {
        {"board.example.org", "not a numeric address"},
        {"192.0.2.0/33", "the prefix is 0 to 32"},
        {"2001:db8::/129", "the prefix is 0 to 128"},
        {"192.0.2.0/", "the prefix is 0 to 32"},
        {"192.0.2.0/-1", "the prefix is 0 to 32"},
        {"192.0.2.0/8x", "the prefix is 0 to 32"},
        {"", "not a numeric address"},
    };
    for (const auto& [text, fault] : cases) {
        AddressRange range;
        std::string error;
        EXPECT_FALSE(AddressRange::Parse(text, range, error)) << text;
        EXPECT_NE(error.find(fault), std::string::npos) << text << ": " << error;
    }
}

}  // namespace
}  // namespace tools
