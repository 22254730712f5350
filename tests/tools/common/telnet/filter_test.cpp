// The shared telnet layer against a client-side libtelnet: what reaches the door, what goes
// back on the wire, what the peer says about its terminal, and hostile input.
#include "tools/common/telnet/filter.h"

#include <gtest/gtest.h>

#include "support/telnet_client.h"

namespace toolstest {
namespace {

using tools::TelnetFilter;
using tools::TelnetSettings;
using Offer = std::pair<telnet_event_type_t, unsigned char>;

std::string Drain(tools::ByteQueue& queue) {
    std::string bytes(queue.Front());
    queue.Clear();
    return bytes;
}

TEST(ToolsTelnetFilter, OffersTheServersOptionsAndAsksForTheTerminal) {
    TelnetFilter filter;
    TelnetClient client("xterm", 80, 24);
    client.Decode(Drain(filter.ToPeer()));
    EXPECT_EQ(client.negotiation, (std::vector<Offer>{{TELNET_EV_WILL, TELNET_TELOPT_ECHO},
                                                      {TELNET_EV_WILL, TELNET_TELOPT_SGA},
                                                      {TELNET_EV_WILL, TELNET_TELOPT_BINARY},
                                                      {TELNET_EV_DO, TELNET_TELOPT_BINARY},
                                                      {TELNET_EV_DO, TELNET_TELOPT_TTYPE},
                                                      {TELNET_EV_DO, TELNET_TELOPT_NAWS}}));
    EXPECT_EQ(client.data, "");

    // On a line a board has already negotiated, nothing is offered.
    TelnetFilter quiet(
        TelnetSettings{.offerOptions = false, .askTerminal = false, .bareLfIsEnter = false});
    EXPECT_TRUE(quiet.ToPeer().Empty());
}

TEST(ToolsTelnetFilter, ClientBytesReachTheDoorDecoded) {
    struct Case {
        std::string typed;
        bool bareLfIsEnter;
        std::string forDoor;
    };
    const std::vector<Case> cases = {
        {"12\r\n", false, "12\r"},
        {std::string("12\r\0", 4) + "3", false, "12\r3"},
        {"\r\r\n\n", false, "\r\r\n"},
        {"a\nb", false, "a\nb"},
        {"\xFF\xFE"
         "x\xFF",
         false,
         "\xFF\xFE"
         "x\xFF"},
        {std::string("\r\0\r\0", 4), false, "\r\r"},
        // netcat and line-mode clients end a line with LF alone.
        {"12\n", true, "12\r"},
        {"a\n\nb\r\n", true, "a\r\rb\r"},
        {"\r\n\n", true, "\r\r"},
    };
    for (const auto& [typed, bareLf, forDoor] : cases) {
        TelnetClient client;
        const std::string wire = client.Encode(typed);
        const TelnetSettings settings{
            .offerOptions = true, .askTerminal = true, .bareLfIsEnter = bareLf};
        // Once in one piece, once a byte at a time as a slow network delivers it.
        TelnetFilter whole(settings);
        whole.FromPeer(wire);
        EXPECT_EQ(Drain(whole.ToDoor()), forDoor) << typed;
        TelnetFilter split(settings);
        for (const char c : wire) split.FromPeer(std::string(1, c));
        EXPECT_EQ(Drain(split.ToDoor()), forDoor) << typed;
    }
}

TEST(ToolsTelnetFilter, NegotiationIsAnsweredAndNeverReachesTheDoor) {
    TelnetFilter filter;
    filter.ToPeer().Clear();
    // DO ECHO and DO SGA answer our offers; WILL LINEMODE and DO 200 are refused; a bare
    // command (IAC NOP) is ignored.
    filter.FromPeer(
        "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x22"
        "A\xFF\xFD\xC8\xFF\xF1"
        "B");
    EXPECT_EQ(Drain(filter.ToDoor()), "AB");
    EXPECT_EQ(Drain(filter.ToPeer()), "\xFF\xFE\x22\xFF\xFC\xC8");
}

TEST(ToolsTelnetFilter, DoorBytesAreEscapedForTheWire) {
    TelnetFilter filter;
    filter.ToPeer().Clear();
    const std::string fromDoor = "\x1b[1;33m\xFF\xDB\r\n";
    filter.FromDoor(fromDoor);
    const std::string wire = Drain(filter.ToPeer());
    EXPECT_EQ(wire, "\x1b[1;33m\xFF\xFF\xDB\r\n");
    TelnetClient client;
    client.Decode(wire);
    EXPECT_EQ(client.data, fromDoor);
}

// The client's whole conversation with the filter, both ways, until neither has more to say.
void Converse(TelnetFilter& filter, TelnetClient& client) {
    for (int round = 0; round < 10; ++round) {
        client.Decode(Drain(filter.ToPeer()));
        const std::string answers = client.TakeAnswers();
        if (answers.empty()) return;
        filter.FromPeer(answers);
    }
}

TEST(ToolsTelnetFilter, TerminalTypeAndWindowSizeAreReported) {
    TelnetFilter filter;
    TelnetClient client("xterm-256color", 132, 43);
    Converse(filter, client);
    EXPECT_TRUE(filter.Terminal().typeAnswered);
    EXPECT_EQ(filter.Terminal().type, "xterm-256color");
    EXPECT_EQ(filter.Terminal().columns, 132);
    EXPECT_EQ(filter.Terminal().rows, 43);
    EXPECT_TRUE(filter.ToDoor().Empty());

    TelnetFilter refused;
    TelnetClient plain;
    Converse(refused, plain);
    EXPECT_FALSE(refused.Terminal().typeAnswered);
    EXPECT_EQ(refused.Terminal().type, "");
    EXPECT_EQ(refused.Terminal().columns, 0);
}

TEST(ToolsTelnetFilter, AHostileTerminalTypeIsCleanedAndCut) {
    TelnetFilter filter;
    TelnetClient client("ansi\x1b[2J\r\n\"bbs\"" + std::string(100, 'x'));
    Converse(filter, client);
    EXPECT_EQ(filter.Terminal().type, "ansi2Jbbs" + std::string(31, 'x'));
    EXPECT_TRUE(filter.ToDoor().Empty());
}

TEST(ToolsTelnetFilter, SubnegotiationsOfAnyLengthAreSwallowedWhole) {
    const std::string big(100 * 1024, 'k');
    struct Case {
        const char* what;
        std::string wire;
        std::string forDoor;
    };
    const std::vector<Case> cases = {
        {"100 KB body", "A\xFF\xFA\x18" + big + "\xFF\xF0" + "B", "AB"},
        {"body of escaped 0xFF", "A\xFF\xFA\x18" + std::string(40000, '\xFF') + "\xFF\xF0" + "B",
         "AB"},
        {"just past the guard's limit",
         "A\xFF\xFA\x1F" + std::string(513, 'n') +
             "\xFF\xF0"
             "B",
         "AB"},
        {"ended by another command", "A\xFF\xFA\x18" + big + "\xFF\xFD\x01" + "B", "AB"},
        {"never ended", "A\xFF\xFA\x18" + big + "B\r\n", "A"},
        {"a long one, then a short window size",
         "\xFF\xFA\x18" + big + "\xFF\xF0\xFF\xFA\x1F" + std::string("\x00\x50\x00\x19", 4) +
             "\xFF\xF0" + "C",
         "C"},
    };
    for (const auto& [what, wire, forDoor] : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, TelnetFilter::ChunkLimit}) {
            if (piece == 1 && wire.size() > 20000) continue;  // a byte at a time: short cases
            TelnetFilter filter;
            for (std::size_t at = 0; at < wire.size(); at += piece) {
                filter.FromPeer(std::string_view(wire).substr(at, piece));
            }
            EXPECT_EQ(Drain(filter.ToDoor()), forDoor) << what << ", pieces of " << piece;
        }
    }
    // The short window size after the long subnegotiation still counts.
    TelnetFilter filter;
    filter.FromPeer(cases.back().wire);
    EXPECT_EQ(filter.Terminal().columns, 80);
    EXPECT_EQ(filter.Terminal().rows, 25);
}

TEST(ToolsTelnetFilter, ANegotiationFloodIsBoundedByTheQueues) {
    // A peer that sends DO for every option without end and never reads what comes back:
    // its owner reads only while CanTakeFromPeer() allows, and the answers stay bounded.
    TelnetFilter filter;
    std::string flood;
    for (int option = 0; flood.size() < TelnetFilter::ChunkLimit; option = (option + 1) % 256) {
        flood += std::string("\xFF\xFD") + static_cast<char>(option == 255 ? 254 : option);
        flood += std::string("\xFF\xFE") + static_cast<char>(option == 255 ? 254 : option);
    }
    flood.resize(TelnetFilter::ChunkLimit - TelnetFilter::ChunkLimit % 6);
    std::size_t fed = 0;
    while (filter.CanTakeFromPeer() && fed < 10 * 1024 * 1024) {
        filter.FromPeer(flood);
        fed += flood.size();
    }
    EXPECT_FALSE(filter.CanTakeFromPeer());
    EXPECT_LE(filter.ToPeer().Size(), TelnetFilter::QueueLimit + 3 * TelnetFilter::ChunkLimit);
    EXPECT_TRUE(filter.ToDoor().Empty());
}

}  // namespace
}  // namespace toolstest
