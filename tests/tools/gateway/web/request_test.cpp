// The web transport's rules for a request's headers, on their own.
#include "tools/gateway/web/request.h"

#include <gtest/gtest.h>

#include "tools/gateway/core/listen_address.h"

namespace {

using tools::CanonicalAddress;
using tools::ForwardedAddress;
using tools::HostOf;
using tools::OriginAllowed;
using tools::OriginForLog;

TEST(ToolsWebRequest, AWebSocketIsOpenedOnlyFromThePageItself) {
    struct Case {
        const char* origin;
        const char* host;
        bool allowed;
    };
    const Case cases[] = {
        {"http://bbs.example.org:8080", "bbs.example.org:8080", true},
        {"https://bbs.example.org", "bbs.example.org", true},
        {"HTTPS://BBS.Example.ORG", "bbs.example.org", true},
        {"http://[2001:db8::1]:8080", "[2001:db8::1]:8080", true},
        {"http://bbs.example.org", " bbs.example.org ", true},
        {"", "bbs.example.org", true},  // no browser
        {"http://bbs.example.org:8081", "bbs.example.org:8080", false},
        // A page on another port of the same host, with or without a port of its own.
        {"http://bbs.example.org", "bbs.example.org:8080", false},
        {"http://bbs.example.org:8080", "bbs.example.org", false},
        {"http://bbs.example.org:80801", "bbs.example.org:8080", false},
        {"http://bbs.example", "bbs.example.org", false},
        {"http://bbs.example.org.evil.example", "bbs.example.org", false},
        {"http://evil.example", "bbs.example.org", false},
        {"http://bbs.example.org/page", "bbs.example.org", false},
        {"http://user@bbs.example.org", "bbs.example.org", false},
        {"ftp://bbs.example.org", "bbs.example.org", false},
        {"null", "bbs.example.org", false},
        {"http://", "", false},
        {"http://bbs.example.org", "", false},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(OriginAllowed(one.origin, one.host), one.allowed)
            << one.origin << " for " << one.host;
    }
}

TEST(ToolsWebRequest, AHostHeaderNamesItsHostWithoutThePort) {
    const std::pair<const char*, const char*> cases[] = {
        {"bbs.example.org", "bbs.example.org"},
        {" BBS.Example.ORG:8080 ", "bbs.example.org"},
        {"127.0.0.1:2323", "127.0.0.1"},
        {"[2001:DB8::0:5]:443", "2001:db8::5"},
        {"[::ffff:127.0.0.1]", "127.0.0.1"},
        {"[::1", ""},
        {"[bbs.example.org]", ""},
        {"[::1]8080", ""},
        {"::1", ""},  // an IPv6 address comes in brackets
        {"bbs.example.org:", ""},
        {"bbs.example.org:80:80", ""},
        {"bbs.example.org:http", ""},
        {"user@bbs.example.org", ""},
        {"bbs.example.org/x", ""},
        {"bbs\x1b[2J.example.org", ""},
        {"", ""},
    };
    for (const auto& [header, host] : cases) EXPECT_EQ(HostOf(header), host) << header;
}

TEST(ToolsWebRequest, TheCallersAddressIsTheLastAProxyForwarded) {
    const std::pair<const char*, const char*> cases[] = {
        {"203.0.113.9", "203.0.113.9"},
        {"198.51.100.1, 203.0.113.9", "203.0.113.9"},
        {"198.51.100.1,203.0.113.9 ", "203.0.113.9"},
        // Three hops: the first entries are the caller's word, not the proxy's.
        {"192.0.2.1, 198.51.100.1, 203.0.113.9", "203.0.113.9"},
        {"203.0.113.9, 198.51.100.1, unknown", ""},
        {"2001:DB8::0:1", "2001:db8::1"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"203.0.113.9, unknown", ""},
        {"203.0.113.9:4711", ""},
        {"[2001:db8::1]", ""},
        {"bbs.example.org", ""},
        {"", ""},
    };
    for (const auto& [header, address] : cases) {
        EXPECT_EQ(ForwardedAddress(header), address) << header;
    }
    EXPECT_EQ(CanonicalAddress("127.000.000.001"), "");
    EXPECT_EQ(CanonicalAddress("::1"), "::1");
}

TEST(ToolsWebRequest, TheLogShowsAnOriginOnlyAsAPlainUrl) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://bbs.example.org:8080", "http://bbs.example.org:8080"},
        {"https://[2001:db8::1]", "https://[2001:db8::1]"},
        {"null", "null"},
        {"", "web"},
        {"http://a b", "web"},
        {"http://x\x1b[2J", "web"},
        {"http://bbs.example.org\"", "web"},
        {"http://" + std::string(80, 'a'), "web"},
    };
    for (const auto& [origin, shown] : cases) EXPECT_EQ(OriginForLog(origin), shown) << origin;
}

}  // namespace
