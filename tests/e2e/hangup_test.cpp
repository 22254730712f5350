// Ends that come from outside, as a board would cause them on a line: a hang-up signal,
// the board closing the pseudo-terminal, termination in local mode, a caller who drops at
// the menus. Each ends the door through its exit with code 0, the terminal as it was.
#include <gtest/gtest.h>

#include "support/e2e_door.h"
#include "support/terminal_settings.h"
#include "support/terminal_view.h"

namespace e2e {
namespace {

// Far above the second or so these ends take; a door that sits out its waits misses it.
constexpr std::int64_t Promptly = 10000;

std::string DoorSys(const std::string& port) {
    return DosText({"JOHN DOE", port, "2400", "30", "GR", "1"});
}

using toolstest::SameSettings;

// A listing long enough to pause after its sixteenth line.
std::string LongListing() {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "ACME           WAcme line " + std::to_string(i) + "\r\n";
    return text;
}

const std::string PausePrompt = "Press ENTER To Continue OR (Q) = QUIT -> ";
const std::string SinglePrompt = "Select Listing Number or Press ENTER to exit -> ";

TEST(EndToEndHangUp, HangUpSignalAtAListingPauseEndsTheDoorWithTheTerminalPutBack) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("1"));
    dir.Write("MERVANO.CNF", DosText({"1", "1", "ACME"}));
    dir.Write("MENU1.ANS", "Menu: 1 ACME\r\n");
    dir.Write("MERVANO.AAA", LongListing());
    DoorProcess door(dir, DoorProcess::Wiring::Terminal);
    const termios before = door.StartSettings();
    ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
    door.Send("\r");
    ASSERT_TRUE(door.WaitFor(SinglePrompt)) << door.Output();
    door.Send("1\r");
    ASSERT_TRUE(door.WaitFor(PausePrompt)) << door.Output();
    ASSERT_EQ(door.Output().find("Acme line 17"), std::string::npos) << "paused after 16";

    const std::int64_t hungUp = NowMs();
    kill(door.Pid(), SIGHUP);
    EXPECT_TRUE(CleanExit(door.Finish()));
    EXPECT_LT(NowMs() - hungUp, Promptly);
    termios after{};
    ASSERT_EQ(tcgetattr(door.TerminalFd(), &after), 0);
    EXPECT_TRUE(SameSettings(before, after));
}

// A door on a caller's line whose first menu page is far more than any line holds: the door
// is held in its writes when the end comes.
void WriteBigScreenDoor(const DoorDirectory& dir) {
    dir.Write("DOOR.SYS", DoorSys("1"));
    dir.Write("MERVANO.CNF", DosText({"1", "1", "ACME"}));
    std::string big;
    while (big.size() < 4 * 1024 * 1024) big += "\x1b[1;33mA big screen line of the menu\r\n";
    dir.Write("MENU1.ANS", big);
}

TEST(EndToEndHangUp, BoardClosingTheTerminalWhileABigScreenIsSentEndsTheDoor) {
    DoorDirectory dir;
    WriteBigScreenDoor(dir);
    DoorProcess door(dir, DoorProcess::Wiring::Terminal);
    ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
    door.Send("\r");
    ASSERT_TRUE(door.WaitFor("A big screen line"));
    ASSERT_EQ(door.Output().find(SinglePrompt), std::string::npos) << "still sending";

    const std::int64_t closed = NowMs();
    door.CloseTerminal();
    EXPECT_TRUE(CleanExit(door.Finish()));
    EXPECT_LT(NowMs() - closed, Promptly);
}

TEST(EndToEndHangUp, TerminationInLocalModePutsTheTerminalBack) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("0"));
    dir.Write("MERVANO.CNF", DosText({"1", "1", "ACME"}));
    DoorProcess door(dir, DoorProcess::Wiring::Terminal);
    const termios before = door.StartSettings();
    ASSERT_TRUE(door.WaitFor("->")) << door.Output();
    ASSERT_TRUE(door.WaitFor("\x1b[?25h", door.Output().find("->")));
    termios during{};
    ASSERT_EQ(tcgetattr(door.TerminalFd(), &during), 0);
    ASSERT_EQ(during.c_lflag & ECHO, 0u);

    kill(door.Pid(), SIGTERM);
    EXPECT_TRUE(CleanExit(door.Finish()));
    termios after{};
    ASSERT_EQ(tcgetattr(door.TerminalFd(), &after), 0);
    EXPECT_TRUE(SameSettings(before, after));
    const std::string leave = "\x1b[0m\x1b[?25h\x1b[?1049l";
    const std::string& out = door.Output();
    const std::size_t left = out.rfind(leave);
    ASSERT_NE(left, std::string::npos);
    // The screen the door left stays readable in the terminal's own screen.
    TerminalView last(25, 80);
    last.Feed(out.substr(left + leave.size()));
    EXPECT_NE(last.AllRows().find("Type (Q)uit or Press ENTER To Continue ->"), std::string::npos)
        << last.AllRows();
    EXPECT_TRUE(out.ends_with("\x1b[0m\r\n"));
}

// A caller who drops at the first of many menu pages: every later prompt answers Enter at
// once and every screen is left unshown, so the door runs out through the pages quickly,
// whether their files exist or not.
TEST(EndToEndHangUp, LostCarrierAtTheMenusRunsOutThroughFiftyPages) {
    for (const bool filesExist : {true, false}) {
        SCOPED_TRACE(filesExist ? "every page's file exists" : "only page 1 exists");
        DoorDirectory dir;
        dir.Write("DOOR.SYS", DoorSys("1"));
        dir.Write("MERVANO.CNF", DosText({"1", "50", "ACME"}));
        for (int page = 1; page <= (filesExist ? 50 : 1); ++page)
            dir.Write("MENU" + std::to_string(page) + ".ANS",
                      "Menu page " + std::to_string(page) + "\r\n");
        DoorProcess door(dir, DoorProcess::Wiring::Pipes);
        ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
        door.Send("\r");
        ASSERT_TRUE(door.WaitFor("Press ENTER to continue -> ")) << door.Output();

        const std::int64_t dropped = NowMs();
        door.CloseInput();
        EXPECT_TRUE(CleanExit(door.Finish()));
        EXPECT_LT(NowMs() - dropped, Promptly);
        EXPECT_EQ(door.Output().find("Menu page 2"), std::string::npos)
            << "no screen is sent once the carrier is gone";
    }
}

// Ends that come while the door sits in a wait with keys typed ahead, or waits for a key
// while its output has lost its reader: the keys are not answered any more, the wait does
// not run on, and the door ends within moments.
TEST(EndToEndHangUp, EndsWithKeysTypedAheadOrNobodyReadingEndTheDoorPromptly) {
    enum class End { HangUpSignal, EndOfInput, ReaderGone };
    struct Case {
        const char* what;
        End end;
        DoorProcess::Wiring wiring;
        bool typeAhead;
    } cases[] = {
        {"SIGHUP in the missing-listing wait, eight more choices typed ahead", End::HangUpSignal,
         DoorProcess::Wiring::Terminal, true},
        {"end of input in the missing-listing wait, eight more choices typed ahead",
         End::EndOfInput, DoorProcess::Wiring::Pipes, true},
        {"output's reader gone at the introduction, input still open", End::ReaderGone,
         DoorProcess::Wiring::Pipes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoorDirectory dir;
        dir.Write("DOOR.SYS", DoorSys("1"));
        // Listing 1 has no file: each choice of it is reported and waited on for 2 s.
        dir.Write("MERVANO.CNF", DosText({"1", "1", "BOGUS"}));
        dir.Write("MENU1.ANS", "Menu: 1 BOGUS\r\n");
        DoorProcess door(dir, c.wiring);
        ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
        if (c.typeAhead) {
            door.Send("\r");
            ASSERT_TRUE(door.WaitFor(SinglePrompt)) << door.Output();
            door.Send("1\r1\r1\r1\r1\r1\r1\r1\r1\r");
            ASSERT_TRUE(door.WaitFor("IS Non-existent")) << door.Output();
        }
        const std::int64_t ended = NowMs();
        switch (c.end) {
            case End::HangUpSignal:
                kill(door.Pid(), SIGHUP);
                break;
            case End::EndOfInput:
                door.CloseInput();
                break;
            case End::ReaderGone:
                door.CloseOutput();
                break;
        }
        EXPECT_TRUE(CleanExit(door.Finish()));
        EXPECT_LT(NowMs() - ended, Promptly);
    }
}

// A caller gone while the door waits for room to write: the reader stopped reading, then the
// input ended. The write is a lost carrier, whatever the line: the door must not sit in it.
TEST(EndToEndHangUp, EndOfInputWhileTheOutputIsFullEndsTheDoor) {
    const struct Case {
        const char* what;
        DoorProcess::Wiring wiring;
    } cases[] = {
        {"pipes", DoorProcess::Wiring::Pipes},
        {"a pseudo-terminal for the output, a pipe for the input",
         DoorProcess::Wiring::PipeToTerminal},
        {"one socket both ways, its sending side shut down", DoorProcess::Wiring::Socket},
    };
    DoorDirectory dir;
    WriteBigScreenDoor(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoorProcess door(dir, c.wiring);
        ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
        door.Send("\r");
        ASSERT_TRUE(door.WaitFor("A big screen line"));
        // Nothing more is read: the line fills up, and the door waits to write the rest.
        usleep(300000);
        ASSERT_EQ(door.Output().find(SinglePrompt), std::string::npos) << "still sending";

        const std::int64_t ended = NowMs();
        door.CloseInput();
        EXPECT_TRUE(CleanExit(door.Finish(DoorProcess::Reading::Stopped)));
        EXPECT_LT(NowMs() - ended, Promptly);
    }
}

}  // namespace
}  // namespace e2e
