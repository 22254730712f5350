// Screen files: ".ANS" byte for byte, ".ASC" line by line, the missing-file line and wait.
#include "app/screen_file.h"

#include <gtest/gtest.h>

#include "door/drop_files.h"
#include "platform/fossil.h"
#include "support/app_session.h"

namespace apptest {
namespace {

sim::SimMachine* Machine = nullptr;
std::int64_t Before = 0;
std::int64_t After = 0;
const char* BaseName = "WELCOME";
bool PauseOn = false;

// Shows one screen file straight after the drop file has been read.
int Show(Session& s, const char* baseName, bool pause) {
    Machine = &s.m;
    BaseName = baseName;
    PauseOn = pause;
    return s.m.Run([] {
        ReadDoorSys();
        Before = Machine->Now();
        ShowScreenFile(BaseName, PauseOn);
        After = Machine->Now();
    });
}

TEST(ScreenFile, PlainScreenGoesOutLineByLine) {
    Session s(Mode::FossilPlain);
    s.m.AddFile("WELCOME.ASC", "first\r\n\r\n" + Repeat('a', 80) + Repeat('b', 20) +
                                   "\r\nbare\nfeed\r\nlast\x1a"
                                   "after the end\r\n");
    s.m.AddFile("WELCOME.ANS", "never used in plain mode");
    EXPECT_EQ(Show(s, "WELCOME", false), 0);
    EXPECT_EQ(s.Output(),
              PlainClear + "first\r\n\r\n" + Repeat('a', 80) + "\r\nbare\nfeed\r\nlast\r\n");
}

TEST(ScreenFile, AnsiScreenGoesOutByteForByte) {
    const std::string screen = "\x1b[2J\x1b[1;33mHELLO\r\n\n\rX\x1b[0m";
    for (Mode mode : {Mode::FossilAnsi, Mode::LocalAnsi}) {
        Session s(mode);
        s.m.AddFile("WELCOME.ANS", screen + "\x1a" + "never sent");
        EXPECT_EQ(Show(s, "WELCOME", false), 0);
        EXPECT_EQ(s.Output(), AnsiClear + screen);
        if (mode == Mode::LocalAnsi) {
            // Local: through DOS only, nothing on a port.
            EXPECT_EQ(s.m.ConsoleOutput(ConsoleChannel::Dos), AnsiClear + screen);
            EXPECT_EQ(s.m.CountFossilCalls(FossilTransmit), 0);
        } else {
            EXPECT_EQ(s.m.CountFossilCalls(FossilTransmit),
                      static_cast<int>((AnsiClear + screen).size()));
        }
    }
}

TEST(ScreenFile, MissingScreenNamesTheModesFileAndWaitsThreeSeconds) {
    struct Case {
        Mode mode;
        const char* present;
        const char* baseName;
        std::string line;
    } cases[] = {
        {Mode::FossilAnsi, "WELCOME.ASC", "WELCOME", "WELCOME.ANS Non-existent\r\n"},
        {Mode::FossilPlain, "WELCOME.ANS", "WELCOME", "WELCOME.ASC Non-existent\r\n"},
        // The full name holds 14 characters: the extension loses its end.
        {Mode::FossilPlain, "ABCDEFGHIJK.ASC", "ABCDEFGHIJK", "ABCDEFGHIJK.AS Non-existent\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Session s(c.mode);
        s.m.AddFile(c.present, "not this one\r\n");
        EXPECT_EQ(Show(s, c.baseName, true), 0);
        EXPECT_EQ(s.Output(), c.line);  // no clear, and no pause even when asked for
        EXPECT_EQ(After - Before, 3000);
    }
}

TEST(ScreenFile, CutNameFindsTheFileOfThatName) {
    Session s(Mode::FossilPlain);
    s.m.AddFile("ABCDEFGHIJK.AS", "cut name\r\n");
    EXPECT_EQ(Show(s, "ABCDEFGHIJK", false), 0);
    EXPECT_EQ(s.Output(), PlainClear + "cut name\r\n");
}

TEST(ScreenFile, PauseShowsTheTimeAndWaitsForEnter) {
    Session s(Mode::FossilAnsi);
    s.m.AddFile("WELCOME.ANS", "screen");
    s.Expect("Press ENTER To Continue -> ").Answer("\r");
    EXPECT_EQ(Show(s, "WELCOME", true), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    EXPECT_EQ(s.Output(), AnsiClear + "screen" + TimeLine + "   \r\n" + Colour('W') +
                              "Press ENTER To Continue -> \r\r\n");
}

TEST(ScreenFile, LostCarrierStopsTheScreenButThePauseFollows) {
    Session s(Mode::FossilPlain);
    s.m.AddFile("WELCOME.ASC", DosText({"one", "two", "three"}));
    s.Expect("one\r\n").m.DropCarrier();
    EXPECT_EQ(Show(s, "WELCOME", true), 0);
    EXPECT_EQ(s.Output(),
              PlainClear + "one\r\n" + TimeLine + "   \r\nPress ENTER To Continue -> \r\r\n");
}

}  // namespace
}  // namespace apptest
