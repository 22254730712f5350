// Terminal key sequences turned into what a PC keyboard gives.
#include "platform/host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

std::string Decode(KeyDecoder& d, const std::string& bytes, std::int64_t at = 0) {
    for (char c : bytes) d.Feed(static_cast<std::uint8_t>(c), at);
    std::string keys;
    while (d.KeyWaiting()) keys.push_back(static_cast<char>(d.ReadKey()));
    return keys;
}

std::string Ext(std::uint8_t scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
};

TEST(HostKeyDecoder, SequencesBecomePcKeys) {
    const Case cases[] = {
        {"up", "\x1b[A", Ext(0x48)},
        {"down", "\x1b[B", Ext(0x50)},
        {"right", "\x1b[C", Ext(0x4D)},
        {"left", "\x1b[D", Ext(0x4B)},
        {"up, application mode", "\x1bOA", Ext(0x48)},
        {"ctrl-left", "\x1b[1;5D", Ext(0x4B)},
        {"home", "\x1b[H", Ext(0x47)},
        {"home, vt", "\x1b[1~", Ext(0x47)},
        {"end", "\x1b[F", Ext(0x4F)},
        {"end, vt", "\x1b[4~", Ext(0x4F)},
        {"page up", "\x1b[5~", Ext(0x49)},
        {"page down", "\x1b[6~", Ext(0x51)},
        {"insert", "\x1b[2~", Ext(0x52)},
        {"delete", "\x1b[3~", Ext(0x53)},
        {"F1", "\x1bOP", Ext(0x3B)},
        {"F4", "\x1bOS", Ext(0x3E)},
        {"F5", "\x1b[15~", Ext(0x3F)},
        {"F6", "\x1b[17~", Ext(0x40)},
        {"F10", "\x1b[21~", Ext(0x44)},
        {"F2, linux console", "\x1b[[B", Ext(0x3C)},
        {"F11", "\x1b[23~", Ext(0x85)},
        {"F12", "\x1b[24~", Ext(0x86)},
        {"shift-tab", "\x1b[Z", Ext(0x0F)},
        {"keypad enter, application mode", "\x1bOM", "\r"},
        {"shift-up: the modifier is dropped", "\x1b[1;2A", Ext(0x48)},
        {"alt-right", "\x1b[1;3C", Ext(0x4D)},
        {"ctrl-shift-end", "\x1b[1;6F", Ext(0x4F)},
        {"shift-F1, xterm", "\x1b[1;2P", Ext(0x3B)},
        {"ctrl-F5", "\x1b[15;5~", Ext(0x3F)},
        {"shift-F12", "\x1b[24;2~", Ext(0x86)},
        {"ctrl-delete", "\x1b[3;5~", Ext(0x53)},
        {"a control byte ends a sequence unfinished", "\x1b[1\x03x", "x"},
        {"Enter inside a sequence is not its final", "\x1b[\rA", "A"},
        {"backspace as DEL", "\x7f", "\x08"},
        {"backspace as BS", "\x08", "\x08"},
        {"enter", "\r", "\r"},
        {"plain text", "q1 Z", "q1 Z"},
        {"unknown sequence dropped", "\x1b[99~x", "x"},
        {"alt-x: ESC then x", "\x1bx", "\x1bx"},
        {"keys back to back", "\x1b[A\x1b[Bq", Ext(0x48) + Ext(0x50) + "q"},
    };
    for (const Case& c : cases) {
        KeyDecoder d;
        EXPECT_EQ(Decode(d, c.bytes), c.keys) << c.name;
        EXPECT_EQ(d.PendingWaitMs(0), -1) << c.name;
    }
}

TEST(HostKeyDecoder, LoneEscapeArrivesAfterItsWait) {
    KeyDecoder d;
    d.Feed(0x1B, 1000);
    EXPECT_FALSE(d.KeyWaiting());
    EXPECT_EQ(d.PendingWaitMs(1010), KeyDecoder::EscapeWaitMs - 10);
    d.Expire(1000 + KeyDecoder::EscapeWaitMs - 1);
    EXPECT_FALSE(d.KeyWaiting());
    d.Expire(1000 + KeyDecoder::EscapeWaitMs);
    ASSERT_TRUE(d.KeyWaiting());
    EXPECT_EQ(d.ReadKey(), 27);
    EXPECT_FALSE(d.KeyWaiting());
    EXPECT_EQ(d.PendingWaitMs(2000), -1);
}

TEST(HostKeyDecoder, SequenceCutShortIsLetThroughAsTyped) {
    KeyDecoder d;
    // ESC and [ typed by hand, then nothing: both keys, not a swallowed sequence.
    EXPECT_EQ(Decode(d, "\x1b[", 0), "");
    d.Expire(KeyDecoder::EscapeWaitMs);
    std::string keys;
    while (d.KeyWaiting()) keys.push_back(static_cast<char>(d.ReadKey()));
    EXPECT_EQ(keys, "\x1b[");
    // A later byte starts afresh.
    EXPECT_EQ(Decode(d, "A", 1000), "A");
}

TEST(HostKeyDecoder, DoubleEscapeGivesOneEscapeAndWaitsOnTheSecond) {
    KeyDecoder d;
    EXPECT_EQ(Decode(d, "\x1b\x1b", 0), "\x1b");
    EXPECT_EQ(Decode(d, "[A", 1), Ext(0x48));
}

}  // namespace
}  // namespace host
