// The subnegotiation guard on its own: what it lets through to libtelnet, in pieces of any
// size, and how much it holds back while a subnegotiation is unfinished.
#include "tools/common/telnet/subnegotiation_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tools {
namespace {

constexpr std::size_t Limit = SubnegotiationGuard::BodyLimit;
const std::string Sb = "\xFF\xFA";
const std::string Se = "\xFF\xF0";

std::string FedInPieces(std::string_view wire, std::size_t piece) {
    SubnegotiationGuard guard;
    std::string out;
    for (std::size_t at = 0; at < wire.size(); at += piece) guard.Feed(wire.substr(at, piece), out);
    return out;
}

TEST(ToolsSubnegotiationGuard, PassesWhatIsShortAndWholeAndDropsTheRest) {
    const std::string ttype = Sb + "\x18";
    const std::string escapedFf = "\xFF\xFF";
    const std::string vt100("\x00vt100", 6);
    std::string ffBody;
    for (std::size_t i = 0; i < Limit; ++i) ffBody += escapedFf;
    struct Case {
        const char* what;
        std::string wire;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"data, an escaped 0xFF and commands as they are",
         "ab\xFF\xFD\x01"
         "c\xFF\xFF"
         "d\xFF\xF1"
         "e",
         "ab\xFF\xFD\x01"
         "c\xFF\xFF"
         "d\xFF\xF1"
         "e"},
        {"a window size", "A" + Sb + std::string("\x1F\x00\x50\x00\x19", 5) + Se + "B",
         "A" + Sb + std::string("\x1F\x00\x50\x00\x19", 5) + Se + "B"},
        {"a body of the limit", "A" + ttype + std::string(Limit, 'n') + Se + "B",
         "A" + ttype + std::string(Limit, 'n') + Se + "B"},
        {"a body one past it", "A" + ttype + std::string(Limit + 1, 'n') + Se + "B", "AB"},
        {"an escaped 0xFF counts as one body byte", ttype + ffBody + Se + "B",
         ttype + ffBody + Se + "B"},
        {"escaped 0xFFs one past the limit", ttype + ffBody + escapedFf + Se + "B", "B"},
        {"a short one ended by another command", ttype + "abc\xFF\xFD\x01z",
         ttype + "abc\xFF\xFD\x01z"},
        {"a long one ended by another command",
         ttype + std::string(Limit + 1, 'n') + "\xFF\xFD\x01z", "\xFF\xFD\x01z"},
        {"a long one, then a short one",
         ttype + std::string(3 * Limit, 'n') + Se + ttype + vt100 + Se, ttype + vt100 + Se},
        {"an unfinished one is held", "x" + ttype + "vt", "x"},
    };
    for (const Case& one : cases) {
        for (const std::size_t piece : {one.wire.size(), std::size_t{1}, std::size_t{7}}) {
            EXPECT_EQ(FedInPieces(one.wire, piece), one.out)
                << one.what << ", in pieces of " << piece;
        }
    }
}

// A subnegotiation is held only while it may still be passed on: once it is past the limit,
// nothing of it is kept, however long it goes on.
TEST(ToolsSubnegotiationGuard, HoldsNothingOfOnePastItsLimit) {
    for (const std::string& unit : {std::string("k"), std::string("\xFF\xFF")}) {
        SCOPED_TRACE(unit.size() == 1 ? "plain bytes" : "escaped 0xFF bytes");
        SubnegotiationGuard guard;
        std::string out;
        guard.Feed(Sb + "\x18", out);
        for (std::size_t i = 0; i < Limit; ++i) guard.Feed(unit, out);
        EXPECT_EQ(guard.Held(), 3 + Limit * unit.size()) << "at the limit, all of it may pass";
        guard.Feed(unit, out);
        EXPECT_EQ(guard.Held(), 0u) << "one past the limit";
        std::string piece;
        while (piece.size() < 4096) piece += unit;
        for (int i = 0; i < 256; ++i) {
            guard.Feed(piece, out);
            ASSERT_EQ(guard.Held(), 0u) << "after " << i + 1 << " pieces more";
        }
        EXPECT_EQ(out, "");
        // Its end lets what follows through, and nothing of it.
        guard.Feed(Se + "ok", out);
        EXPECT_EQ(out, "ok");
    }
}

}  // namespace
}  // namespace tools
