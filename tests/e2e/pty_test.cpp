// The mervano program on a pseudo-terminal: as the caller's line (raw while the door
// runs, settings put back after), and as the sysop's own screen and keyboard.
#include <gtest/gtest.h>

#include "support/e2e_door.h"
#include "support/terminal_settings.h"
#include "support/terminal_view.h"

namespace e2e {
namespace {

const std::string Config = DosText({"7", "1", "ACME"});

std::string DoorSys(const std::string& port) {
    return DosText({"JOHN DOE", port, "2400", "30", "GR", "1"});
}

using toolstest::SameSettings;

TEST(EndToEndTerminal, CallersLineIsRawWhileTheDoorRunsAndPutBackAfter) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("1"));
    dir.Write("MERVANO.CNF", Config);
    DoorProcess door(dir, DoorProcess::Wiring::Terminal);
    ASSERT_TRUE(door.Started());
    const termios before = door.StartSettings();
    ASSERT_NE(before.c_lflag & ECHO, 0u) << "a fresh terminal echoes";

    ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
    termios during{};
    ASSERT_EQ(tcgetattr(door.TerminalFd(), &during), 0);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(during.c_oflag & OPOST, 0u);
    EXPECT_EQ(during.c_iflag & ICRNL, 0u);
    EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // No line-end translation on the way out: the banner's CR LF arrive as sent.
    EXPECT_NE(door.Output().find(AnsiTitleLine), std::string::npos);
    EXPECT_EQ(door.Output().find("\r\r\n"), std::string::npos);

    door.Send("q");
    EXPECT_TRUE(CleanExit(door.Finish()));
    termios after{};
    ASSERT_EQ(tcgetattr(door.TerminalFd(), &after), 0);
    EXPECT_TRUE(SameSettings(before, after));
    EXPECT_EQ(door.Output().find("\x1b[?1049h"), std::string::npos)
        << "nothing but the caller's bytes on the line";
}

TEST(EndToEndTerminal, LocalRunPaintsTheScreenAndTakesKeysFromTheTerminal) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("0"));
    dir.Write("MERVANO.CNF", Config);
    DoorProcess door(dir, DoorProcess::Wiring::Terminal);
    const termios before = door.StartSettings();

    TerminalView view(25, 80);
    // The prompt's arrow shows once the screen is painted at the door's first wait.
    ASSERT_TRUE(door.WaitFor("->")) << door.Output();
    // A paint ends by showing the cursor where the door left it.
    ASSERT_TRUE(door.WaitFor("\x1b[?25h", door.Output().find("->")));
    view.Feed(door.Output());
    std::string screen = view.AllRows();
    EXPECT_NE(screen.find("Mervano Registry Version 2.0"), std::string::npos) << screen;
    EXPECT_NE(screen.find("(7 current listings)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("JOHN DOE"), std::string::npos) << "the status bar, from video memory";
    std::string box;
    TerminalView::AppendUtf8(box, U'\u2552');
    EXPECT_NE(screen.find(box), std::string::npos) << "code page 437 shown as Unicode";
    EXPECT_EQ(door.Output().find('\xD5'), std::string::npos) << "raw bytes reached the terminal";
    EXPECT_NE(door.Output().find("\x1b[?1049h"), std::string::npos);

    // The key reaches the door through the decoded keyboard: q quits.
    door.Send("q");
    EXPECT_TRUE(CleanExit(door.Finish()));
    const std::string& out = door.Output();
    const std::string leave = "\x1b[0m\x1b[?25h\x1b[?1049l";
    const std::size_t left = out.rfind(leave);
    ASSERT_NE(left, std::string::npos) << "colours, cursor, main screen back";
    // Then the last screen is written into the terminal's own screen, readable after the end.
    TerminalView last(25, 80);
    last.Feed(out.substr(left + leave.size()));
    EXPECT_NE(last.AllRows().find("Mervano Registry Version 2.0"), std::string::npos)
        << last.AllRows();
    EXPECT_NE(last.AllRows().find(" NAME: JOHN DOE"), std::string::npos) << last.AllRows();
    EXPECT_TRUE(out.ends_with("\x1b[0m\r\n"));
    termios after{};
    ASSERT_EQ(tcgetattr(door.TerminalFd(), &after), 0);
    EXPECT_TRUE(SameSettings(before, after));
}

TEST(EndToEndTerminal, SmallTerminalSaysTheScreenDoesNotFit) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("0"));
    dir.Write("MERVANO.CNF", Config);
    DoorProcess door(dir, DoorProcess::Wiring::Terminal, 20, 70);
    ASSERT_TRUE(door.WaitFor("80x25")) << door.Output();
    ASSERT_TRUE(door.WaitFor("\x1b[?25"));
    TerminalView view(20, 70);
    view.Feed(door.Output());
    EXPECT_NE(view.Row(19).find("80x25"), std::string::npos) << view.AllRows();
    kill(door.Pid(), SIGTERM);
    EXPECT_TRUE(CleanExit(door.Finish()));
}

}  // namespace
}  // namespace e2e
