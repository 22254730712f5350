// One key from the caller or the keyboard: the keys each path takes, the 7-bit mask, DEL,
// extended keys, the echo, a lost carrier and the two inactivity limits.
#include "console/key_input.h"

#include <gtest/gtest.h>

#include "platform/fossil.h"
#include "serial/port_ops.h"
#include "support/console_fixture.h"

namespace consoletest {
namespace {

// A key on the FOSSIL path comes from the caller; on the UART path (a local run) from
// the keyboard.
std::uint8_t GetKey(Path path, bool echo) {
    return path == Path::Fossil ? FossilGetKey(echo) : UartGetKey(echo);
}

constexpr Path BothPaths[] = {Path::Fossil, Path::Local};

TEST(KeyInput, KeysTakenAndSkippedOnEachPath) {
    // Each key is followed by 'x': a key the path skips gives 'x' instead.
    const struct {
        std::uint8_t sent;
        int fossil;  // what FossilGetKey gives
        int uart;    // what UartGetKey gives
    } cases[] = {
        {0, 'x', 'x'},   {1, 1, 1},        {2, 2, 2},        {3, 3, 'x'},     {4, 4, 4},
        {8, 8, 8},       {13, 13, 13},     {27, 27, 27},     {'a', 'a', 'a'}, {122, 122, 122},
        {123, 123, 'x'}, {124, 124, 'x'},  {125, 125, 'x'},  {126, 126, 'x'}, {127, 8, 8},
        {0x83, 3, 'x'},  {0xFB, 123, 'x'}, {0xFE, 126, 'x'},
    };
    for (Path path : BothPaths) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(PathName(path)) + ", key " + std::to_string(c.sent));
            Door d(path);
            d.Keys(std::string{static_cast<char>(c.sent), 'x'});
            int key = -1;
            d.Run([&] { key = GetKey(path, false); });
            EXPECT_EQ(key, path == Path::Fossil ? c.fossil : c.uart);
            EXPECT_EQ(d.Shown(), "");  // no echo asked
        }
    }
}

TEST(KeyInput, EighthBitIsMaskedAndDelBecomesBackspace) {
    const struct {
        std::uint8_t sent;
        int key;
    } cases[] = {{0xC1, 0x41}, {0x88, 8}, {0xFF, 8}, {0x80, 'z'}, {0xE1, 'a'}, {0x8D, 13}};
    for (Path path : BothPaths) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(PathName(path)) + ", byte " + std::to_string(c.sent));
            Door d(path);
            d.Keys(std::string{static_cast<char>(c.sent), 'z'});
            int key = -1;
            d.Run([&] { key = GetKey(path, false); });
            EXPECT_EQ(key, c.key);
        }
    }
}

TEST(KeyInput, EchoShowsTheKeyAndBackspaceAsBackspaceBlankBackspace) {
    const struct {
        const char* sent;
        int key;
        const char* echo;
    } cases[] = {{"a", 'a', "a"},
                 {"\x7f", 8, "\x08 \x08"},
                 {"\x08", 8, "\x08 \x08"},
                 {"\x88", 8, "\x08 \x08"},
                 {"\xE2", 'b', "b"}};
    for (Path path : BothPaths) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(PathName(path)) + ", " + std::to_string(c.key));
            Door d(path);
            d.Keys(c.sent);
            int key = -1;
            d.Run([&] { key = GetKey(path, true); });
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(d.Shown(), c.echo);
            if (path == Path::Fossil) {
                EXPECT_EQ(FossilBytes(d.m, FossilTransmit), c.echo);
            }
        }
    }
}

TEST(KeyInput, FossilEchoMirrorsThroughTheConsoleWithoutAnsi) {
    for (bool ansi : {false, true}) {
        SCOPED_TRACE(ansi);
        Door d(Path::Fossil, ansi);
        d.Keys("q");
        d.Run([] { FossilGetKey(true); });
        EXPECT_EQ(d.m.LineOutput(), "q");
        EXPECT_EQ(d.m.ConsoleOutput(ConsoleChannel::Crt), ansi ? "" : "q");
        EXPECT_EQ(d.m.ConsoleOutput(ConsoleChannel::FossilLocal), ansi ? "q" : "");
    }
}

TEST(KeyInput, LocalExtendedKeyGivesItsScanCode) {
    for (Path path : BothPaths) {
        SCOPED_TRACE(PathName(path));
        Door d(path);
        d.m.PressExtended(0x48);  // up arrow
        int key = -1;
        d.Run([&] { key = GetKey(path, true); });
        EXPECT_EQ(key, 'H');
        EXPECT_EQ(d.Shown(), "H");
    }
}

TEST(KeyInput, FossilPrefersTheLocalKeyAndLeavesTheReceivedOne) {
    Door d(Path::Fossil);
    d.m.Type("r").Press("l");
    int first = -1;
    int second = -1;
    std::size_t pendingBetween = 0;
    d.Run([&] {
        first = FossilGetKey(false);
        pendingBetween = d.m.Caller().Pending();
        second = FossilGetKey(false);
    });
    EXPECT_EQ(first, 'l');
    EXPECT_EQ(pendingBetween, 1u);
    EXPECT_EQ(second, 'r');
}

TEST(KeyInput, UartPathInLocalModeTakesOnlyTheKeyboard) {
    Door d(Path::Local);
    d.m.AttachFossilCaller(0);
    d.m.Caller(0).Receive("r");  // a caller on a line the local run does not use
    d.m.Press("k");
    int key = -1;
    d.Run([&] { key = UartGetKey(false); });
    EXPECT_EQ(key, 'k');
    EXPECT_EQ(d.m.Caller(0).Pending(), 1u);
    EXPECT_TRUE(d.m.FossilCalls().empty());
}

TEST(KeyInput, LostCarrierAnswersEnterWithEcho) {
    for (bool echo : {true, false}) {
        SCOPED_TRACE(echo);
        Door d(Path::Fossil);
        d.m.Pause(3000).DropCarrier();
        int key = -1;
        d.Run([&] { key = FossilGetKey(echo); });
        EXPECT_TRUE(d.RanToEnd());
        EXPECT_EQ(key, 13);
        EXPECT_EQ(d.m.LineOutput(), echo ? "\r" : "");
        // At once: within a poll's step of the drop.
        EXPECT_GE(d.Seconds(), 3.0);
        EXPECT_LT(d.Seconds(), 3.2);
    }
}

TEST(KeyInput, CarrierGoneBeforeAReceivedKeyIsRead) {
    // The carrier test follows the read in each pass: the byte is taken and replaced by 13.
    Door d(Path::Fossil);
    d.m.Type("a").DropCarrier();
    int key = -1;
    d.Run([&] { key = FossilGetKey(false); });
    EXPECT_EQ(key, 13);
    EXPECT_EQ(d.m.Caller().Pending(), 0u);
}

TEST(KeyInput, UartPathWithoutCarrierAnswersEnterAfterOneWait) {
    // Both flags off and no port open: no carrier; the answer comes after one empty wait.
    Door d(Path::Local);
    DoorInfo.LocalMode = false;
    DoorInfo.PortNumber = 1;
    int key = -1;
    d.Run([&] { key = UartGetKey(true); });
    EXPECT_TRUE(d.RanToEnd());
    EXPECT_EQ(key, 13);
    EXPECT_GE(d.Seconds(), 2.0);
    EXPECT_LT(d.Seconds(), 2.2);
    EXPECT_EQ(d.m.ConsoleOutput(), "");  // the echo has no port to go to
}

// --- Inactivity

TEST(FossilInactivity, AKeyJustBeforeTheLimitIsTaken) {
    Door d(Path::Fossil);
    d.m.Pause(599500).Type("k");
    int key = -1;
    d.Run([&] { key = FossilGetKey(false); });
    EXPECT_TRUE(d.RanToEnd());
    EXPECT_EQ(key, 'k');
    EXPECT_DOUBLE_EQ(d.Seconds(), 599.5);
}

TEST(FossilInactivity, SilenceEndsTheDoorJustPastSixHundredSeconds) {
    const struct {
        const char* name;
        int hour, minute, second, ms;
    } cases[] = {{"on the second", 12, 0, 0, 0},
                 {"late in a second", 12, 0, 0, 990},
                 {"across midnight", 23, 55, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Door d(Path::Fossil);
        d.m.SetTime(c.hour, c.minute, c.second, c.ms);
        const int code = d.Run([] { FossilGetKey(true); });
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(d.RanToEnd());
        EXPECT_GT(d.Seconds(), 600.0);
        EXPECT_LT(d.Seconds(), 602.0);
        EXPECT_EQ(d.m.LineOutput(), "");                         // silently
        EXPECT_GE(d.m.CountFossilCalls(FossilDeinitialise), 1);  // through DoorExit
    }
}

TEST(FossilInactivity, EveryByteReadCountsAsActivity) {
    // A received 80h masks to 0 and is skipped, a local extended key's leading 0 too; each
    // still starts the 600 seconds again.
    const struct {
        const char* name;
        bool local;
        std::string bytes;
    } cases[] = {{"received 80h", false, "\x80"}, {"keyboard 0", true, std::string(1, '\0')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Door d(Path::Fossil);
        d.m.Pause(300000);
        if (c.local)
            d.m.Press(c.bytes);
        else
            d.m.Type(c.bytes);
        d.Run([] { FossilGetKey(false); });
        EXPECT_FALSE(d.RanToEnd());
        EXPECT_GT(d.Seconds(), 900.0);
        EXPECT_LT(d.Seconds(), 902.0);
    }
}

TEST(UartInactivity, NinetyEmptyWaitsStillWait) {
    // One wait is 1000 polls 2 ms apart: the 90th ends at 180 s, the 91st at 182 s.
    Door d(Path::Local);
    d.m.Pause(181000).Press("k");
    int key = -1;
    d.Run([&] { key = UartGetKey(false); });
    EXPECT_TRUE(d.RanToEnd());
    EXPECT_EQ(key, 'k');
    EXPECT_LT(d.Seconds(), 181.1);
}

TEST(UartInactivity, TheNinetyFirstEmptyWaitEndsTheDoor) {
    Door d(Path::Local);
    const int code = d.Run([] { UartGetKey(true); });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(d.RanToEnd());
    EXPECT_GE(d.Seconds(), 182.0);
    EXPECT_LT(d.Seconds(), 183.0);
    EXPECT_EQ(d.m.ConsoleOutput(), "");
}

TEST(UartInactivity, SkippedKeysOnlyKeepTheirWaitFromCounting) {
    // Waits 1 to 50 are empty (100 s); the '{' at 101 s ends wait 51 without counting, and
    // 41 more empty waits make 91 at 183 s. A count reset by the key would end at 283 s.
    Door d(Path::Local);
    d.m.Pause(101000).Press("{");
    d.Run([] { UartGetKey(false); });
    EXPECT_FALSE(d.RanToEnd());
    EXPECT_GE(d.Seconds(), 183.0);
    EXPECT_LT(d.Seconds(), 184.0);
}

TEST(UartInactivity, EachRequestCountsFromZero) {
    Door d(Path::Local);
    d.m.Pause(170000).Press("a").Pause(170000).Press("b");
    int first = -1;
    int second = -1;
    d.Run([&] {
        first = UartGetKey(false);
        second = UartGetKey(false);
    });
    EXPECT_TRUE(d.RanToEnd());
    EXPECT_EQ(first, 'a');
    EXPECT_EQ(second, 'b');
    EXPECT_GE(d.Seconds(), 340.0);
}

}  // namespace
}  // namespace consoletest
