// The hello a door sends its consoles: what it says comes back whole, a text too long for its
// place is cut, and a message that does not hold together is no hello.
#include "platform/host/console_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

TEST(ConsoleProtocol, AHelloComesBackWholeWithItsTextsCutToTheirPlaces) {
    ConsoleHello hello;
    hello.node = 65535;
    hello.pid = 2147483647;
    hello.startedAt = 1798761600;
    hello.directory = "/srv/mervano/caf\xC3\xA9";
    hello.gateway = std::string(ConsoleLabelLimit + 10, 'g');
    hello.board = "";
    const std::vector<std::uint8_t> message = EncodeHello(hello);
    const auto back = DecodeHello(message);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->node, hello.node);
    EXPECT_EQ(back->pid, hello.pid);
    EXPECT_EQ(back->startedAt, hello.startedAt);
    EXPECT_EQ(back->directory, hello.directory);
    EXPECT_EQ(back->gateway, std::string(ConsoleLabelLimit, 'g'));
    EXPECT_EQ(back->board, "");

    hello.directory = std::string(ConsoleDirectoryLimit + 1, 'd');
    hello.board = std::string(ConsoleLabelLimit + 1, 'b');
    const std::vector<std::uint8_t> longest = EncodeHello(hello);
    EXPECT_EQ(longest.size(), ConsoleHelloMostSize);
    EXPECT_LE(longest.size(), ConsoleMessageMostSize);
    ASSERT_TRUE(DecodeHello(longest).has_value());
}

TEST(ConsoleProtocol, AMessageThatDoesNotHoldTogetherIsNoHello) {
    ConsoleHello hello;
    hello.node = 1;
    hello.directory = "/srv/mervano";
    hello.gateway = "telnet 127.0.0.1:2323";
    const std::vector<std::uint8_t> good = EncodeHello(hello);
    const auto changed = [&](auto change) {
        std::vector<std::uint8_t> m = good;
        change(m);
        return m;
    };
    const std::size_t directoryLength = 16;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> message;
    } cases[] = {
        {"cut short in a text", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"cut short before the texts", std::vector<std::uint8_t>(good.begin(), good.begin() + 16)},
        {"a byte after the texts", changed([](auto& m) { m.push_back(0); })},
        {"a text longer than the message", changed([&](auto& m) { m[directoryLength] = 0xFF; })},
        {"a directory longer than its place",
         [&] {
             ConsoleHello longest = hello;
             longest.directory = std::string(ConsoleDirectoryLimit, 'd');
             std::vector<std::uint8_t> m = EncodeHello(longest);
             m.insert(m.begin() + directoryLength + 2, 'd');
             m[directoryLength] = 0x00;  // 4096, and the bytes are there
             m[directoryLength + 1] = 0x10;
             return m;
         }()},
        {"another version", changed([](auto& m) { m[1] = 1; })},
        {"not a hello", changed([](auto& m) { m[0] = 'S'; })},
    };
    ASSERT_TRUE(DecodeHello(good).has_value());
    for (const Case& c : cases) EXPECT_FALSE(DecodeHello(c.message).has_value()) << c.what;
}

}  // namespace
}  // namespace host
