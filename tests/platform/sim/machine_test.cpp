// The simulated PC the console tests stand on: the script's order, its pauses on the
// virtual clock and the carrier drop.
#include <gtest/gtest.h>

#include "console/key_input.h"
#include "console/output.h"
#include "platform/crt.h"
#include "serial/port_ops.h"
#include "support/console_fixture.h"

namespace consoletest {
namespace {

TEST(SimMachine, TypeWaitsForTheExpectedTextBeforeIt) {
    Door d(Path::Fossil);
    d.m.Expect("?").Type("a");
    bool beforePrompt = true;
    bool afterOtherText = true;
    bool afterPrompt = false;
    d.Run([&] {
        beforePrompt = InputWaiting();
        SendString("x!");
        afterOtherText = InputWaiting();
        SendString("?");
        afterPrompt = InputWaiting();
    });
    EXPECT_FALSE(beforePrompt);
    EXPECT_FALSE(afterOtherText);
    EXPECT_TRUE(afterPrompt);
    EXPECT_TRUE(d.m.ScriptDone());
}

TEST(SimMachine, ExpectMatchesOnlyAfterThePreviousMatch) {
    Door d(Path::Fossil);
    d.m.Expect("ab").Expect("ab").Type("k");
    bool afterFirst = true;
    bool afterSecond = false;
    d.Run([&] {
        SendString("ab");
        afterFirst = InputWaiting();
        SendString("-ab");
        afterSecond = InputWaiting();
    });
    EXPECT_FALSE(afterFirst);
    EXPECT_TRUE(afterSecond);
}

TEST(SimMachine, ExpectLocalWatchesTheConsole) {
    Door d(Path::Local);
    d.m.ExpectLocal("go").Press("k");
    bool before = true;
    bool after = false;
    d.Run([&] {
        before = CrtKeyPressed();
        SendString("go");
        after = CrtKeyPressed();
    });
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

TEST(SimMachine, PauseLetsItsTimePassExactly) {
    Door d(Path::Fossil);
    d.m.Pause(1500).Type("k").Pause(250).Type("j");
    std::int64_t first = 0;
    std::int64_t second = 0;
    d.Run([&] {
        FossilGetKey(false);
        first = d.m.ElapsedSinceStart();
        FossilGetKey(false);
        second = d.m.ElapsedSinceStart();
    });
    EXPECT_EQ(first, 1500);
    EXPECT_EQ(second, 1750);
}

TEST(SimMachine, PauseEndsInsideADelayAtItsOwnTime) {
    Door d(Path::Local);
    d.m.Pause(500).Press("k");
    bool duringDelay = false;
    std::int64_t afterDelay = 0;
    d.Run([&] {
        CrtDelay(2000);
        afterDelay = d.m.ElapsedSinceStart();
        duringDelay = CrtKeyPressed();
    });
    EXPECT_EQ(afterDelay, 2000);
    EXPECT_TRUE(duringDelay);
}

TEST(SimMachine, WaitsPacedByDelaysTakeTheirDelaysAndNoMore) {
    // Back-to-back waits of 1000 polls 2 ms apart: the seam between two waits (one poll
    // ending a wait, one starting the next) is no idle time, even with a pause pending.
    Door d(Path::Local);
    d.m.Pause(10000).Press("k");
    std::int64_t afterOne = 0;
    std::int64_t afterThree = 0;
    bool got = true;
    d.Run([&] {
        got = WaitForInput();
        afterOne = d.m.ElapsedSinceStart();
        WaitForInput();
        WaitForInput();
        afterThree = d.m.ElapsedSinceStart();
    });
    EXPECT_FALSE(got);
    EXPECT_EQ(afterOne, 2000);
    EXPECT_EQ(afterThree, 6000);
}

TEST(SimMachine, ClockStandsStillWhileTheProgramDoesNotWait) {
    Door d(Path::Fossil);
    d.Run([&] {
        for (int i = 0; i < 1000; ++i) {
            SendString("xyz");
            CarrierDetected();
        }
    });
    EXPECT_EQ(d.m.ElapsedSinceStart(), 0);
}

TEST(SimMachine, DropCarrierTakesTheCarrierAwayOnCue) {
    Door d(Path::Fossil);
    d.m.Pause(1000).DropCarrier();
    bool atStart = false;
    bool atEnd = true;
    d.Run([&] {
        atStart = CarrierDetected();
        FossilGetKey(false);
        atEnd = CarrierDetected();
    });
    EXPECT_TRUE(atStart);
    EXPECT_FALSE(atEnd);
    EXPECT_FALSE(d.m.Caller().Carrier());
    EXPECT_GE(d.Seconds(), 1.0);
}

}  // namespace
}  // namespace consoletest
