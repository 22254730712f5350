// The ends a sysop would otherwise never hear of: each leaves one plain line on a standard
// error that is not the caller's line (and in the system log), while the caller sees no
// more than before and the exit code stays 0.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <vector>

#include "app/driver.h"
#include "platform/host/machine.h"
#include "support/e2e_door.h"
#include "support/program_state.h"
#include "support/terminal_view.h"
#include "support/tool_runs.h"

namespace e2e {
namespace {

const std::string Config = DosText({"1", "1", "ACME"});

std::string DoorSys(const std::string& port, const std::string& speed = "2400") {
    return DosText({"JOHN DOE", port, speed, "30", "GR", "1"});
}

// A board's 52-line DOOR.SYS, as Synchronet or ENiGMA write it.
std::string BoardDoorSys(const std::string& speed) {
    std::vector<std::string> lines(52, "Y");
    lines[0] = "COM1:";
    lines[1] = speed;
    lines[3] = "1";
    lines[9] = "John Doe";
    lines[18] = "30";
    lines[19] = "GR";
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    if (at < text.size()) lines.push_back(text.substr(at));
    return lines;
}

TEST(EndToEndEndReport, EachSilentEndLeavesOneLineForTheSysop) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> said;  // pieces of the lines, in order, each on its own line
        bool seesBanner;                // the caller sees the title, as the Parts say
    } cases[] = {
        {"no drop file", {{"MERVANO.CNF", Config}}, {"no DOOR.SYS or DORINFO.DEF in "}, false},
        {"only a board's DORINFO1.DEF",
         {{"MERVANO.CNF", Config}, {"DORINFO1.DEF", DosText({"Board", "S", "S", "COM1"})}},
         {"no DOOR.SYS or DORINFO.DEF in ", "it reads DORINFO1.DEF"},
         false},
        // A door run where it was built has no installed sample to name.
        {"MERVANO.CNF missing",
         {{"DOOR.SYS", DoorSys("1")}},
         {"MERVANO.CNF missing in ", "(man mervano.cnf gives its layout)"},
         true},
        {"a speed out of the door's range",
         {{"DOOR.SYS", DoorSys("1", "99999")}, {"MERVANO.CNF", Config}},
         {"DOOR.SYS in ", " cannot be read by the door: a number is out of range",
          "(run-time error 201, range check error)"},
         false},
        {"DORINFO.DEF whose security level is not a number",
         {{"MERVANO.CNF", Config},
          {"DORINFO.DEF", DosText({"Board", "Sam", "Sysop", "COM1", "2400 BAUD,N,8,1", "0", "JOHN",
                                   "DOE", "Here", "0", "lots", "30", "-1"})}},
         {"DORINFO.DEF in ", "line 11, the security level, is not a number"},
         false},
        {"a COM port no driver answers",
         {{"DOOR.SYS", DoorSys("7")}, {"MERVANO.CNF", Config}},
         {"the drop file's COM port 7 in ", " does not open: use port 1"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoorDirectory dir;
        for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
        DoorProcess door(dir, DoorProcess::Wiring::Pipes);
        EXPECT_TRUE(CleanExit(door.Finish()));
        const std::vector<std::string> lines = Lines(door.Errors());
        ASSERT_EQ(lines.size(), 1u) << door.Errors();
        EXPECT_EQ(lines[0].rfind("mervano: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(dir.Path()), std::string::npos) << lines[0];
        std::size_t at = 0;
        for (const std::string& piece : c.said) {
            at = lines[0].find(piece, at);
            ASSERT_NE(at, std::string::npos) << "no \"" << piece << "\" in " << lines[0];
        }
        EXPECT_EQ(door.Output().find("Mervano Registry Version 2.0") != std::string::npos,
                  c.seesBanner)
            << door.Output();
        EXPECT_EQ(door.Output().find("mervano:"), std::string::npos) << "nothing on the line";
    }
}

// The door reads a board's DOOR.SYS as groups of six lines, as it reads any: at 38400 its
// second line is a port out of range and the door ends at once; at 19200 it runs on with
// whatever it made of the lines. Either way the sysop hears which file is to blame.
TEST(EndToEndEndReport, BoardsLongDoorSysIsNamed) {
    for (const std::string speed : {"38400", "19200"}) {
        SCOPED_TRACE(speed);
        DoorDirectory dir;
        dir.Write("DOOR.SYS", BoardDoorSys(speed));
        dir.Write("MERVANO.CNF", Config);
        DoorProcess door(dir, DoorProcess::Wiring::Pipes);
        if (speed == "19200") {
            ASSERT_TRUE(door.WaitFor("->")) << door.Output();
            kill(door.Pid(), SIGTERM);
        }
        EXPECT_TRUE(CleanExit(door.Finish()));
        EXPECT_EQ(door.Errors(),
                  "mervano: DOOR.SYS has 52 lines, a board's layout: the door reads only its own "
                  "six-line DOOR.SYS; start the door through mervano-launch (in " +
                      dir.Path() + ")\n");
    }
}

TEST(EndToEndEndReport, CallsThatEndAsCallsDoSayNothing) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("1"));
    dir.Write("MERVANO.CNF", Config);
    DoorProcess door(dir, DoorProcess::Wiring::Pipes);
    ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
    door.Send("q");
    EXPECT_TRUE(CleanExit(door.Finish()));
    EXPECT_EQ(door.Errors(), "");
}

// Under a board that gives the door one pseudo-terminal for all three, standard error is
// the caller's line: the line goes to the system log alone.
TEST(EndToEndEndReport, StandardErrorThatIsTheCallersLineGetsNothing) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("1"));
    DoorProcess door(dir, DoorProcess::Wiring::Terminal, 25, 80, DoorProcess::ErrorsTo::Line);
    ASSERT_TRUE(door.WaitFor("Mervano Registry Version 2.0")) << door.Output();
    EXPECT_TRUE(CleanExit(door.Finish()));
    EXPECT_EQ(door.Output().find("MERVANO.CNF"), std::string::npos) << door.Output();
    EXPECT_EQ(door.Output().find("mervano:"), std::string::npos) << door.Output();
}

// An installed door names the installed sample's MERVANO.CNF, wherever the tree was put.
TEST(EndToEndEndReport, AMissingConfigurationNamesTheInstalledSample) {
    namespace fs = std::filesystem;
    const toolstest::TempDir prefix;
    const fs::path door = prefix.Path() / "bin" / "mervano";
    fs::create_directories(door.parent_path());
    fs::copy_file(MERVANO_DOOR_PATH, door);
    const fs::path sample =
        (door.parent_path() / MERVANO_SAMPLE_FROM_BINDIR / "MERVANO.CNF").lexically_normal();
    fs::create_directories(sample.parent_path());
    toolstest::WriteFile(sample, Config);

    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("1"));
    DoorProcess run(dir.Path(), {door.string()}, DoorProcess::Wiring::Pipes);
    EXPECT_TRUE(CleanExit(run.Finish()));
    EXPECT_EQ(run.Errors(), "mervano: MERVANO.CNF missing in " + dir.Path() +
                                ": the door needs its configuration there; copy " +
                                sample.string() +
                                " in and edit it (man mervano.cnf), or make a new door directory "
                                "with mervano-newdoor\n");
}

// Locally the terminal is the sysop's: the door's last screen, with its message, stays
// readable there after the end, and the sysop's line follows it.
TEST(EndToEndEndReport, LocallyTheLastScreenAndTheLineStayInTheTerminal) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DoorSys("0"));
    DoorProcess door(dir, DoorProcess::Wiring::Terminal, 25, 80, DoorProcess::ErrorsTo::Line);
    EXPECT_TRUE(CleanExit(door.Finish()));
    const std::string& out = door.Output();
    const std::size_t left = out.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos) << out;
    // A terminal taller than the screen, so that nothing scrolls off its top.
    TerminalView after(40, 80);
    after.Feed(out.substr(left));
    const std::string rows = after.AllRows();
    const std::size_t banner = rows.find("Mervano Registry Version 2.0");
    const std::size_t message = rows.find("MERVANO.CNF IS MISSING!");
    const std::size_t line = rows.find("mervano: MERVANO.CNF missing in " + dir.Path());
    EXPECT_NE(banner, std::string::npos) << rows;
    EXPECT_NE(message, std::string::npos) << rows;
    EXPECT_NE(line, std::string::npos) << rows;
    EXPECT_LT(message, line) << rows;
}

// The system log through a stand-in: the host machine run in a child process, its log's
// socket one the test listens on, as journald listens on /dev/log.
TEST(EndToEndEndReport, TheLineReachesTheSystemLog) {
    DoorDirectory dir;
    dir.Write("MERVANO.CNF", Config);
    const std::string socketPath = dir.Path() + "/log";
    toolstest::LogSocket log(socketPath);
    ASSERT_TRUE(log.Bound());
    int in[2];
    int out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        ResetProgramState();
        if (chdir(dir.Path().c_str()) != 0) _exit(126);
        HostWiring wiring;
        wiring.inFd = in[0];
        wiring.outFd = out[1];
        wiring.errFd = -1;
        wiring.logSocket = socketPath;
        _exit(RunOnHost(wiring, MervanoMain));
    }
    close(in[0]);
    close(out[1]);
    const std::string text = log.Next(std::chrono::milliseconds(Patience));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("<11>", 0), 0u) << text;
    EXPECT_NE(text.find(" mervano[" + std::to_string(child) + "]: no DOOR.SYS or DORINFO.DEF in " +
                        dir.Path()),
              std::string::npos)
        << text;
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(CleanExit(status));
    close(in[1]);
    close(out[0]);
}

// A board whose system log listens elsewhere than /dev/log names it in the door's
// environment.
TEST(EndToEndEndReport, TheDoorLogsWhereItsEnvironmentSays) {
    DoorDirectory dir;
    dir.Write("MERVANO.CNF", Config);
    const std::string socketPath = dir.Root() + "/board-log";
    toolstest::LogSocket log(socketPath);
    ASSERT_TRUE(log.Bound());
    const char* before = std::getenv("MERVANO_SYSLOG_SOCKET");
    const std::string kept = before != nullptr ? before : "";
    ::setenv("MERVANO_SYSLOG_SOCKET", socketPath.c_str(), 1);
    DoorProcess door(dir, DoorProcess::Wiring::Pipes);
    if (kept.empty())
        ::unsetenv("MERVANO_SYSLOG_SOCKET");
    else
        ::setenv("MERVANO_SYSLOG_SOCKET", kept.c_str(), 1);
    EXPECT_TRUE(CleanExit(door.Finish()));
    const std::string text = log.Next(std::chrono::milliseconds(Patience));
    EXPECT_NE(text.find(" mervano[" + std::to_string(door.Pid()) +
                        "]: no DOOR.SYS or DORINFO.DEF in " + dir.Path()),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace e2e
