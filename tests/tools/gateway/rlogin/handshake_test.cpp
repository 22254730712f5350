// The rlogin handshake as boards and clients send it, whole and a byte at a time: what it
// means for the call, where it ends, and what ends it early.
#include "tools/gateway/rlogin/handshake.h"

#include <gtest/gtest.h>

#include <string>

namespace tools {
namespace {

using namespace std::string_literals;
using State = RloginHandshake::State;

struct Outcome {
    State state;
    std::size_t taken;
    RloginLogin login;
};

Outcome Whole(const std::string& bytes) {
    RloginHandshake handshake;
    Outcome outcome{};
    outcome.state = handshake.Feed(bytes, outcome.taken);
    if (outcome.state == State::Done) outcome.login = handshake.Login();
    return outcome;
}

Outcome ByteAtATime(const std::string& bytes) {
    RloginHandshake handshake;
    Outcome outcome{State::Reading, 0, {}};
    for (std::size_t at = 0; at < bytes.size() && outcome.state == State::Reading; ++at) {
        std::size_t taken = 0;
        outcome.state = handshake.Feed(bytes.substr(at, 1), taken);
        outcome.taken += taken;
    }
    if (outcome.state == State::Done) outcome.login = handshake.Login();
    return outcome;
}

TEST(ToolsGatewayRloginHandshake, BoardsAndClientsAsTheySendIt) {
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t taken;
        std::string board;
        std::string name;
        std::string terminal;
        long speed;
    };
    const Case cases[] = {
        {"rlogin(1)", "\0root\0[XA]Ada\0xterm-256color/38400\0"s, 35, "XA", "Ada", "xterm-256color",
         38400},
        {"ENiGMA's door server module: no speed", "\0ada\0[EB]ada\0ansi\0"s, 18, "EB", "ada",
         "ansi", 0},
        {"Mystic's /term=xtrn=CODE", "\0pw\0[SJ!]Ada\0xtrn=WORDLE\0"s, 25, "SJ!", "Ada",
         "xtrnWORDLE", 0},
        {"keys after the handshake are the caller's", "\0\0Bob\0vt100/9600\0q\r"s, 17, "", "Bob",
         "vt100", 9600},
        {"no tag, empty fields", "\0\0\0\0"s, 4, "", "", "", 0},
        {"a bracket that is no tag stays in the name", "\0c\0[never closed\0ansi/x\0"s, 24, "",
         "[never closed", "ansi", 0},
        {"a tag too long is no tag", "\0c\0[ABCDEFGHIJKLMNOPQ]Ann\0ansi\0"s, 31, "",
         "[ABCDEFGHIJKLMNOPQ]Ann", "ansi", 0},
        {"controls in the tag: no tag", "\0c\0[X\x1b]Ann\0ansi\0"s, 16, "", "[X\x1b]Ann", "ansi",
         0},
        {"controls in the terminal type are dropped", "\0c\0Ann\0an\x1b[2Jsi/1200\0"s, 21, "",
         "Ann", "an2Jsi", 1200},
        {"a speed past seven digits is none", "\0c\0Ann\0ansi/123456789\0"s, 22, "", "Ann", "ansi",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Outcome& outcome : {Whole(c.bytes), ByteAtATime(c.bytes)}) {
            ASSERT_EQ(outcome.state, State::Done);
            EXPECT_EQ(outcome.taken, c.taken);
            EXPECT_EQ(outcome.login.board, c.board);
            EXPECT_EQ(outcome.login.name, c.name);
            EXPECT_EQ(outcome.login.terminal, c.terminal);
            EXPECT_EQ(outcome.login.speed, c.speed);
        }
    }
}

TEST(ToolsGatewayRloginHandshake, WhatEndsItEarly) {
    const std::string longUser(RloginHandshake::UserLimit + 1, 'u');
    const std::string longType(RloginHandshake::TerminalLimit + 1, 't');
    const std::pair<std::string, std::string> cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", "does not start with a NUL"},
        {"\0"s + longUser, "client user name is longer than 128 bytes"},
        {"\0c\0"s + longUser, "server user name is longer than 128 bytes"},
        {"\0c\0s\0"s + longType, "terminal type is longer than 64 bytes"},
        {"\0"s + std::string(1024 * 1024, 'x'), "client user name is longer"},
    };
    for (const auto& [bytes, fault] : cases) {
        RloginHandshake handshake;
        std::size_t taken = 0;
        EXPECT_EQ(handshake.Feed(bytes, taken), State::Failed);
        EXPECT_NE(handshake.Fault().find(fault), std::string::npos) << handshake.Fault();
        // It stops at the byte that ended it, however much more came.
        EXPECT_LE(taken, 2 + 2 * RloginHandshake::UserLimit + 2);
    }
    // Bounds are each field's: names up to the limit pass.
    const std::string atLimit = "\0"s + std::string(RloginHandshake::UserLimit, 'c') + '\0' +
                                std::string(RloginHandshake::UserLimit, 's') + '\0' +
                                std::string(RloginHandshake::TerminalLimit, 't') + '\0';
    EXPECT_EQ(Whole(atLimit).state, State::Done);
    // Short of its last NUL, it is still being read.
    EXPECT_EQ(Whole("\0c\0s\0ansi"s).state, State::Reading);
}

}  // namespace
}  // namespace tools
