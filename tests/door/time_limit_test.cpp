// The caller's minutes counted against the clock, shown before every prompt, and the end of
// the door when none are left.
#include "door/time_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/drop_files.h"
#include "platform/fossil.h"
#include "support/door_fixture.h"

namespace doortest {
namespace {

struct Display {
    int hour, minute;
};

const std::string Red = "\x1b[0;1;31;40m";
const std::string Expired = "Your Time Has Expired!\r\n";

std::string TimeLine(int minutes) {
    return "Time Remaining = " + std::to_string(minutes) + " Minutes\r\n";
}

// The displays of one run, taken by the program body below.
sim::SimMachine* Machine = nullptr;
std::vector<Display> Displays;
std::size_t DisplaysDone = 0;
bool Returned = false;

void ShowAtEachTime() {
    InstallDoorExit();
    for (const Display& d : Displays) {
        Machine->SetTime(d.hour, d.minute, 30);
        ShowTimeRemaining();
        ++DisplaysDone;
    }
    Returned = true;
}

void ShowOnce() {
    InstallDoorExit();
    ShowTimeRemaining();
    Returned = true;
}

class TimeLimitTest : public DoorTest {
  protected:
    TimeLimitTest() { Machine = &m_; }
    ~TimeLimitTest() override { Machine = nullptr; }

    // A caller on COM1 through FOSSIL, whose drop file was read at the given time.
    void StartCall(int hour, int minute, int limit, bool ansi) {
        m_.AttachFossilCaller(0);
        m_.SetTime(hour, minute, 45);
        m_.AddFile("DOOR.SYS", DosText({"JOHN CALLER", "1", "2400", std::to_string(limit),
                                        ansi ? "GR" : "M", "1"}));
        ReadDoorSys();
        ASSERT_TRUE(DoorInfo.FossilActive);
    }

    int RunDisplays(std::vector<Display> displays) {
        Displays = std::move(displays);
        DisplaysDone = 0;
        Returned = false;
        return m_.Run(ShowAtEachTime);
    }
};

TEST_F(TimeLimitTest, MinutesLeftAtEachDisplay) {
    struct Case {
        const char* what;
        Display start;
        int limit;
        std::vector<Display> displays;
        std::vector<int> shown;
        bool expires;  // after the last display
    } cases[] = {
        {"well inside", {10, 0}, 30, {{10, 0}, {10, 25}}, {30, 5}, false},
        {"at the end", {10, 0}, 30, {{10, 25}, {10, 30}}, {5, 0}, true},
        {"late", {10, 0}, 30, {{10, 33}}, {-3}, true},
        {"over midnight", {23, 50}, 30, {{23, 55}, {0, 5}, {0, 19}}, {25, 15, 1}, false},
        {"first display after midnight", {23, 50}, 30, {{0, 5}}, {15}, false},
        {"ends at midnight", {23, 0}, 60, {{23, 59}, {0, 0}}, {1, 0}, true},
        {"a long limit is never cut", {12, 0}, 1500, {{12, 0}}, {1500}, false},
        // Time that ended before midnight stays ended after it.
        {"ended before midnight", {23, 0}, 30, {{23, 10}, {0, 10}}, {20, -40}, true},
        {"first display after midnight, time ended before", {23, 0}, 30, {{0, 10}}, {-40}, true},
        // A limit of a day or more runs into the starting hour of the next day.
        {"more than a day",
         {10, 0},
         2000,
         {{10, 0}, {23, 59}, {0, 1}, {9, 59}, {10, 1}, {19, 20}},
         {2000, 1161, 1159, 561, 559, 0},
         true},
        {"two midnights",
         {12, 0},
         3000,
         {{23, 0}, {1, 0}, {23, 0}, {1, 0}},
         {2340, 2220, 900, 780},
         false},
        {"the end minute stays within 16 bits", {12, 0}, 32767, {{12, 0}}, {32047}, false},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        sim::SimMachine fresh;
        Machine = &fresh;
        fresh.AttachFossilCaller(0);
        fresh.SetTime(c.start.hour, c.start.minute, 45);
        fresh.AddFile("DOOR.SYS",
                      DosText({"JOHN CALLER", "1", "2400", std::to_string(c.limit), "M", "1"}));
        ReadDoorSys();
        Displays = c.displays;
        DisplaysDone = 0;
        Returned = false;
        EXPECT_EQ(fresh.Run(ShowAtEachTime), 0) << c.what;

        std::string expected;
        for (int minutes : c.shown) expected += TimeLine(minutes);
        if (c.expires) expected += Expired;
        EXPECT_EQ(fresh.LineOutput(), expected) << c.what;
        EXPECT_EQ(Returned, !c.expires) << c.what;
        EXPECT_EQ(DisplaysDone, c.displays.size() - (c.expires ? 1 : 0)) << c.what;
        EXPECT_EQ(DoorInfo.MinutesLeft, c.shown.back()) << c.what;
    }
    Machine = &m_;
}

TEST_F(TimeLimitTest, ExpiryInRedWaitsOneSecondAndEndsTheDoor) {
    StartCall(10, 0, 30, true);
    m_.SetTime(10, 30, 10);
    const std::int64_t before = m_.Now();
    Returned = false;
    EXPECT_EQ(m_.Run(ShowOnce), 0);
    EXPECT_FALSE(Returned);
    EXPECT_EQ(m_.LineOutput(), TimeLine(0) + Red + Expired);
    EXPECT_EQ(m_.Now() - before, 1000);
    // Ended through DoorExit called directly: the FOSSIL port released twice.
    EXPECT_EQ(CallPorts(m_, FossilDeinitialise), (std::vector<std::uint16_t>{0, 0}));
    EXPECT_EQ(DoorInfo.MinutesLeft, 0);
    // The sysop's mirror shows the message in bright red too.
    for (int row = 1; row <= 25; ++row) {
        const std::size_t at = m_.ScreenRow(row).find("Your Time Has Expired!");
        if (at == std::string::npos) continue;
        EXPECT_EQ(m_.ScreenAttr(row, static_cast<int>(at) + 1), 0x0C);
        return;
    }
    ADD_FAILURE() << "the expiry message is not on the local screen";
}

TEST_F(TimeLimitTest, ExpiryWithoutAnsiHasNoColour) {
    StartCall(10, 0, 30, false);
    const std::int64_t before = m_.Now();
    EXPECT_EQ(RunDisplays({{10, 33}}), 0);
    EXPECT_EQ(m_.LineOutput(), TimeLine(-3) + Expired);
    EXPECT_EQ(m_.LineOutput().find('\x1b'), std::string::npos);
    // The display's own clock setting moved the clock to 10:33:30; then the wait.
    EXPECT_EQ(m_.Now() - before, (33 * sim::Minute - 15 * sim::Second) + 1000);
}

TEST_F(TimeLimitTest, TheTimeLineTakesTheCurrentColourAndNoWaitWhileTimeIsLeft) {
    StartCall(10, 0, 30, true);
    m_.SetTime(10, 1);
    const std::int64_t before = m_.Now();
    ShowTimeRemaining();
    EXPECT_EQ(m_.LineOutput(), TimeLine(29));
    EXPECT_EQ(m_.Now(), before);
    EXPECT_EQ(m_.CountFossilCalls(FossilDeinitialise), 0);
}

TEST_F(TimeLimitTest, AnEmptyDropFileLeavesNoMinutesAtTheFirstDisplay) {
    m_.AttachFossilCaller(0);
    m_.AddFile("DOOR.SYS", "");
    ReadDoorSys();
    ASSERT_TRUE(DoorInfo.FossilActive);  // port index 0 from the start values
    EXPECT_EQ(RunDisplays({{12, 0}}), 0);
    EXPECT_FALSE(Returned);
    EXPECT_EQ(DoorInfo.MinutesLeft, 0);
    // The caller gets the lines on the port index the driver was initialised for.
    EXPECT_EQ(m_.LineOutput(), TimeLine(0) + Red + Expired);
    EXPECT_EQ(m_.ConsoleOutput(ConsoleChannel::FossilLocal), TimeLine(0) + Red + Expired);
    for (std::uint16_t port : CallPorts(m_, FossilTransmit)) EXPECT_EQ(port, 0);
}

TEST_F(TimeLimitTest, ALocalCallerSeesTheLinesOnTheLocalConsole) {
    m_.SetTime(10, 0);
    m_.AddFile("DOOR.SYS", DosText({"SYSOP", "0", "0", "30", "M", "1"}));
    ReadDoorSys();
    EXPECT_EQ(RunDisplays({{10, 20}, {10, 31}}), 0);
    EXPECT_EQ(m_.ConsoleOutput(), TimeLine(10) + TimeLine(-1) + Expired);
    EXPECT_EQ(ExitHook, nullptr);
}

TEST(SecondsSinceMidnight, WholeSecondsOfTheDay) {
    ResetProgramState();
    sim::SimMachine m;
    struct Case {
        int h, mi, s, ms;
        std::int32_t seconds;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {23, 59, 59, 999, 86399},
        {12, 34, 56, 990, 45296},
        {0, 0, 1, 999, 1},
    };
    for (const Case& c : cases) {
        m.SetTime(c.h, c.mi, c.s, c.ms);
        EXPECT_EQ(SecondsSinceMidnight(), c.seconds);
    }
}

TEST(ElapsedSeconds, AcrossMidnightWhenFinishIsTheSmaller) {
    struct Case {
        std::int32_t start, finish, elapsed;
    } cases[] = {
        {86000, 100, 500}, {100, 100, 0}, {100, 86000, 85900},
        {0, 86399, 86399}, {86399, 0, 1}, {43200, 43199, 86399},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElapsedSeconds(c.start, c.finish), c.elapsed) << c.start << " " << c.finish;
}

}  // namespace
}  // namespace doortest
