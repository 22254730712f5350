// The mervano program run through pipes, as a board hands a caller's line to a door, and
// locally with its console redirected.
#include <gtest/gtest.h>

#include "support/e2e_door.h"

namespace e2e {
namespace {

const std::string Config = DosText({"42", "1", "ACME"});
const std::string MenuText = "Menu page one: 1 ACME Hardware";

std::string DoorSys(const std::string& port, const std::string& graphics = "GR") {
    return DosText({"JOHN DOE", port, "2400", "30", graphics, "1"});
}

TEST(EndToEndLine, CallerSeesTitleIntroductionAndPromptThenQuits) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("1"));
    dir.Write("MERVANO.CNF", Config);
    DoorProcess door(dir, DoorProcess::Wiring::Pipes);
    ASSERT_TRUE(door.Started());
    ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();

    const std::string& out = door.Output();
    EXPECT_NE(out.find("\x1b[0;1;34;40m\xD5" + std::string(59, '\xCD') + "\xB8\r\n"),
              std::string::npos)
        << "code page 437 leaves as it is, CR LF untranslated";
    EXPECT_NE(out.find(AnsiTitleLine), std::string::npos);
    EXPECT_NE(out.find("\x1b[0;1;33;40m    \r\n" + IntroFirstLine), std::string::npos);
    EXPECT_NE(out.find("             (42 current listings)\r\n"), std::string::npos);
    EXPECT_NE(out.find("\x1b[0;1;32;40m" + IntroPrompt), std::string::npos);
    EXPECT_EQ(out.find("MERVANO.CNF"), std::string::npos);

    const std::size_t promptEnd = out.find(IntroPrompt) + IntroPrompt.size();
    door.Send("q");
    EXPECT_TRUE(CleanExit(door.Finish()));
    EXPECT_EQ(door.Output().find("Listing Number", promptEnd), std::string::npos)
        << "q quits before the menus";
}

TEST(EndToEndLine, EnterOpensTheMenusFromCaselessFilesAndHangUpEndsTheDoor) {
    DoorDirectory dir;
    // Board software on Unix may well write the names in lower case.
    dir.Write("door.sys", DoorSys("2", "M"));
    dir.Write("Mervano.Cnf", Config);
    dir.Write("menu1.asc", MenuText + "\r\n");
    DoorProcess door(dir, DoorProcess::Wiring::Pipes);
    ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
    EXPECT_NE(door.Output().find(PlainTopLine + PlainTitleLine), std::string::npos);
    EXPECT_EQ(door.Output().find('\x1b'), std::string::npos) << "no ANSI for a plain caller";

    door.Send("\r");
    ASSERT_TRUE(door.WaitFor(MenuText)) << door.Output();
    ASSERT_TRUE(door.WaitFor("-> ", door.Output().find(MenuText)));
    // The caller hangs up at the menu prompt: the door notices and ends on its own.
    door.CloseInput();
    EXPECT_TRUE(CleanExit(door.Finish()));
}

TEST(EndToEndLine, NoCarrierAtStartShowsNothing) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("1"));
    dir.Write("MERVANO.CNF", Config);
    DoorProcess door(dir, DoorProcess::Wiring::HungUpPipes);
    EXPECT_TRUE(CleanExit(door.Finish()));
    EXPECT_EQ(door.Output(), "");
}

TEST(EndToEndLine, ReaderGoneDropsTheCarrierAndTheDoorEndsCleanly) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("1"));
    dir.Write("MERVANO.CNF", Config);
    DoorProcess door(dir, DoorProcess::Wiring::Pipes);
    door.CloseOutput();
    // The door keeps its input open: only the failed writes can tell it the caller left.
    EXPECT_TRUE(CleanExit(door.Finish())) << "a write to a closed pipe must not kill the door";
}

TEST(EndToEndLine, TerminationSignalEndsTheDoorThroughItsExit) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("1"));
    dir.Write("MERVANO.CNF", Config);
    DoorProcess door(dir, DoorProcess::Wiring::Pipes);
    ASSERT_TRUE(door.WaitFor(IntroPrompt));
    kill(door.Pid(), SIGTERM);
    EXPECT_TRUE(CleanExit(door.Finish()));
}

TEST(EndToEndLocal, RedirectedConsoleCarriesTheConsoleBytes) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("0"));
    dir.Write("MERVANO.CNF", Config);
    DoorProcess door(dir, DoorProcess::Wiring::Pipes);
    ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
    const std::string& out = door.Output();
    EXPECT_NE(out.find(AnsiTitleLine), std::string::npos);
    EXPECT_NE(out.find(IntroFirstLine), std::string::npos);
    EXPECT_NE(out.find("             (42 current listings)\r\n"), std::string::npos);
    door.Send("Q");
    EXPECT_TRUE(CleanExit(door.Finish()));
}

// Where the missing-configuration message goes: the local screen only.
TEST(EndToEndLocal, MissingConfigurationIsShownLocallyOnly) {
    struct Case {
        const char* port;
        bool shown;
    };
    for (const Case c : {Case{"0", true}, Case{"1", false}}) {
        DoorDirectory dir;
        dir.Write("DOOR.SYS", DoorSys(c.port));
        DoorProcess door(dir, DoorProcess::Wiring::Pipes);
        if (!c.shown) {
            ASSERT_TRUE(door.WaitFor("Mervano Registry Version 2.0")) << c.port;
        }
        const int status = door.Finish();
        EXPECT_TRUE(CleanExit(status)) << "port " << c.port;
        EXPECT_NE(door.Output().find(AnsiTitleLine), std::string::npos) << "port " << c.port;
        EXPECT_EQ(door.Output().find("MERVANO.CNF IS MISSING!") != std::string::npos, c.shown)
            << "port " << c.port;
    }
}

TEST(EndToEndLocal, NoDropFileEndsAtOnceShowingNothing) {
    for (bool inputOpen : {false, true}) {
        DoorDirectory dir;
        dir.Write("MERVANO.CNF", Config);
        DoorProcess door(dir,
                         inputOpen ? DoorProcess::Wiring::Pipes : DoorProcess::Wiring::HungUpPipes);
        EXPECT_TRUE(CleanExit(door.Finish())) << inputOpen;
        EXPECT_EQ(door.Output(), "") << inputOpen;
    }
}

}  // namespace
}  // namespace e2e
