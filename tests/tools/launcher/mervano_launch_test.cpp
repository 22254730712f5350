// mervano-launch run as a board runs it, with a stand-in door that shows what it was given.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "support/close_trace.h"
#include "support/terminal_view.h"
#include "support/tool_runs.h"
#include "tools/common/nodes/directory.h"
#include "tools/launcher/caller_line.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string Launcher = MERVANO_LAUNCH_PATH;
const std::string UnavailableLine = tools::DoorUnavailableLine;

std::string Door32(const std::string& commType, const std::string& handle) {
    return commType + "\r\n" + handle +
           "\r\n38400\r\nSome Board\r\n12\r\nJohn Smith\r\nJohnny\r\n100\r\n45\r\n0\r\n3\r\n";
}

class ToolsLauncher : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(door_);
        WriteFile(door_ / "MERVANO.CNF", "1\r\n1\r\nACME\r\n");
        // Where it runs, what it was handed, and an exit code of its own.
        WriteScript(standIn_, "pwd -P\ncat DOOR.SYS\nls\nexit 7\n");
    }

    TempDir dir_;
    fs::path door_ = dir_.Path() / "door";
    fs::path board_ = dir_.Path() / "board";
    fs::path standIn_ = dir_.Path() / "stand-in-door";
};

TEST_F(ToolsLauncher, RunsTheDoorInTheNodeDirectoryWithItsDoorSys) {
    fs::create_directories(board_);
    WriteFile(board_ / "door32.sys", Door32("0", "0"));
    const RunResult run = RunTool({Launcher, "--door-binary", standIn_.string(),
                                   (board_ / "door32.sys").string(), door_.string()});
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_EQ(run.out, (door_ / "node3").string() + "\n" +
                           "John Smith\r\n0\r\n38400\r\n45\r\nM\r\n3\r\nDOOR.SYS\nMERVANO.CNF\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ToolsLauncher, NodeDirectoryGivenAndLongDoorSys) {
    fs::create_directories(board_);
    std::string longDoorSys = "COM1:\r\n19200\r\n8\r\n2\r\n";
    for (int line = 5; line <= 31; ++line) {
        longDoorSys += line == 10   ? "Mary Major\r\n"
                       : line == 19 ? "25\r\n"
                       : line == 20 ? "GR\r\n"
                                    : "Y\r\n";
    }
    WriteFile(board_ / "DOOR.SYS", longDoorSys);
    const fs::path node = dir_.Path() / "nodes" / "two";
    const RunResult run = RunTool({Launcher, "--door-binary", standIn_.string(),
                                   (board_ / "DOOR.SYS").string(), door_.string(), node.string()});
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_EQ(run.out, node.string() + "\n" +
                           "Mary Major\r\n1\r\n19200\r\n25\r\nGR\r\n2\r\nDOOR.SYS\nMERVANO.CNF\n");
}

TEST_F(ToolsLauncher, FindsTheDoorBesideItself) {
    const fs::path bin = dir_.Path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(Launcher, bin / "mervano-launch");
    fs::copy_file(standIn_, bin / "mervano");
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", Door32("0", "0"));
    const RunResult run = RunTool(
        {(bin / "mervano-launch").string(), (board_ / "DOOR32.SYS").string(), door_.string()});
    EXPECT_EQ(run.exitCode, 7) << run.err;
}

TEST_F(ToolsLauncher, UnusableDropFileStopsBeforeTheDoor) {
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", "2\r\n7\r\n38400\r\n");
    for (const fs::path& drop : {board_ / "DOOR32.SYS", board_ / "missing" / "DOOR.SYS"}) {
        const RunResult run =
            RunTool({Launcher, "--door-binary", standIn_.string(), drop.string(), door_.string()});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.out, UnavailableLine);
        EXPECT_EQ(run.err.rfind("mervano-launch: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(door_ / "node3"));
    }
}

// A fault no step foresees: the working directory removed under the launcher, so that the
// relative door program it is given has no absolute path. The launch still ends with the
// sysop's line and the caller's, not with an abort.
TEST_F(ToolsLauncher, AFaultNoStepForeseesStillEndsWithBothLines) {
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", Door32("0", "0"));
    const fs::path gone = dir_.Path() / "gone";
    const RunResult run =
        RunTool({"/bin/sh", "-c", "mkdir \"$0\" && cd \"$0\" && rmdir \"$0\" && exec \"$@\"",
                 gone.string(), Launcher, "--door-binary", "stand-in-door",
                 (board_ / "DOOR32.SYS").string(), door_.string()});
    EXPECT_EQ(run.exitCode, 127) << run.err;
    EXPECT_EQ(run.out, UnavailableLine);
    EXPECT_EQ(run.err.rfind("mervano-launch: the launch stopped: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// The caller's side of a line: what it has received, read as it comes.
std::string ReadAvailable(int fd, int waitMs) {
    std::string got;
    pollfd pfd{fd, POLLIN, 0};
    char buffer[512];
    while (poll(&pfd, 1, waitMs) > 0 && (pfd.revents & POLLIN) != 0) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
        waitMs = 0;
    }
    return got;
}

// Under a board the unavailable line would be wiped by the board's next screen the moment the
// launcher ends: the launcher stays while the caller is there to read it.
TEST_F(ToolsLauncher, TheUnavailableLineStaysOnTheScreenWhileTheCallerIsThere) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    Child launcher({Launcher, "--door-binary", standIn_.string(),
                    (board_ / "missing" / "DOOR.SYS").string(), door_.string()},
                   {}, slave);
    close(slave);
    // The caller's screen; the board clears it for its own menu once the launcher has ended.
    e2e::TerminalView screen(25, 80);
    const auto seen = [&] { return screen.Row(0).rfind("This door is not available", 0) == 0; };
    const auto boardRedraws = [&] {
        if (waitpid(launcher.Pid(), nullptr, WNOHANG) != 0) screen.Feed("\x1b[2J\x1b[HMain menu");
    };
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!seen() && std::chrono::steady_clock::now() < until)
        screen.Feed(ReadAvailable(master, 50));
    ASSERT_TRUE(seen()) << screen.AllRows();
    const auto second = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < second) screen.Feed(ReadAvailable(master, 50));
    boardRedraws();
    EXPECT_TRUE(seen()) << screen.AllRows();
    EXPECT_EQ(launcher.Wait(10s), 2);
    close(master);
}

// A caller who has hung up sees nothing more: the launcher hands the node back at once.
TEST_F(ToolsLauncher, AfterTheUnavailableLineACallerWhoHungUpIsNotWaitedFor) {
    const struct Case {
        const char* what;
        bool socket;
    } cases[] = {{"a pseudo-terminal", false}, {"a telnet socket from DOOR32.SYS", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int caller = -1, line = -1;
        fs::create_directories(board_);
        if (c.socket) {
            int pair[2];
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
            caller = pair[0];
            line = pair[1];
            fcntl(line, F_SETFD, 0);  // handed down to the launcher
            WriteFile(board_ / "DOOR32.SYS", Door32("2", std::to_string(line)));
        } else {
            ASSERT_EQ(openpty(&caller, &line, nullptr, nullptr, nullptr), 0);
            fcntl(caller, F_SETFD, FD_CLOEXEC);  // the board's end stays the board's
            WriteFile(board_ / "DOOR32.SYS", Door32("0", "0"));
        }
        // No door directory: the launch fails once the caller's line is known.
        Child launcher({Launcher, "--door-binary", standIn_.string(),
                        (board_ / "DOOR32.SYS").string(), (dir_.Path() / "nowhere").string()},
                       {}, c.socket ? -1 : line);
        close(line);
        // A terminal turns the line's LF into CR LF.
        const std::string text = "This door is not available right now.\r";
        std::string got;
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < until)
            got += ReadAvailable(caller, 50);
        ASSERT_EQ(got.rfind(text, 0), 0u) << got;
        close(caller);
        // Well inside the time the line stays for a caller who is there.
        EXPECT_EQ(launcher.Wait(std::chrono::milliseconds(tools::UnavailableShownMs / 2)), 2);
    }
}

// What a hostile or broken board can put in the launcher's way. Each ends with one clear
// line for the sysop and the caller's short line, or goes ahead without following the
// trap; nothing outside the door directory is touched either way.
TEST_F(ToolsLauncher, HostileBoardsCases) {
    const fs::path outside = dir_.Path() / "outside";
    const fs::path node3 = door_ / "node3";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string message;  // empty: the door starts
    } cases[] = {
        {"node directory a link to elsewhere",
         [&] { fs::create_directory_symlink(outside, node3); }, "is a symbolic link"},
        {"node directory a file", [&] { WriteFile(node3, "x"); }, "is not a directory"},
        {"links in the node where DOOR.SYS and its temporary name go",
         [&] {
             fs::create_directories(node3);
             fs::create_symlink(outside / "victim", node3 / ".DOOR.SYS.new");
             fs::create_symlink(outside / "victim", node3 / "DOOR.SYS");
             fs::create_symlink(outside / "precious", node3 / "MERVANO.CNF");
         },
         ""},
        {"drop file a link to /dev/zero",
         [&] {
             fs::remove(board_ / "DOOR32.SYS");
             fs::create_symlink("/dev/zero", board_ / "DOOR32.SYS");
         },
         "is a device: the board must write it as a plain file"},
        {"drop file a FIFO nobody writes",
         [&] {
             fs::remove(board_ / "DOOR32.SYS");
             ASSERT_EQ(mkfifo((board_ / "DOOR32.SYS").c_str(), 0600), 0);
         },
         "is a FIFO: the board must write it as a plain file"},
        {"drop file of 100 KB",
         [&] { WriteFile(board_ / "DOOR32.SYS", Door32("0", "0") + std::string(100000, 'x')); },
         "is larger than 64 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(board_);
        fs::remove_all(outside);
        fs::remove_all(node3);
        fs::create_directories(board_);
        fs::create_directories(outside);
        WriteFile(outside / "precious", "precious");
        WriteFile(board_ / "DOOR32.SYS", Door32("0", "0"));
        c.make();
        const RunResult run = RunTool({Launcher, "--door-binary", standIn_.string(),
                                       (board_ / "DOOR32.SYS").string(), door_.string()});
        if (c.message.empty()) {
            EXPECT_EQ(run.exitCode, 7) << run.err;
            EXPECT_FALSE(fs::is_symlink(node3 / "DOOR.SYS"));
            EXPECT_NE(run.out.find("John Smith\r\n0\r\n"), std::string::npos) << run.out;
        } else {
            EXPECT_NE(run.exitCode, 0);
            EXPECT_EQ(run.out, UnavailableLine);
            ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(run.err.rfind("mervano-launch: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outside))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"precious"});
        EXPECT_EQ(ReadFile(outside / "precious"), "precious");
    }
}

// A door directory set up for another user than the board's: the sysop's line says which
// user lacks which right on which directory, and how to give it. Run as nobody where the
// test has root's rights, which pass every permission.
TEST_F(ToolsLauncher, MissingRightsAreNamedWithTheUserAndTheDirectory) {
    const bool root = geteuid() == 0;
    const std::string user = root ? "nobody" : getpwuid(geteuid())->pw_name;
    const std::string owner = getpwuid(geteuid())->pw_name;
    const fs::path node1 = door_ / "node1";
    fs::permissions(dir_.Path(), fs::perms(0755));
    fs::permissions(standIn_, fs::perms(0755));
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR.SYS", "Mary Major\r\n1\r\n2400\r\n30\r\nGR\r\n1\r\n");
    const struct Case {
        const char* what;
        fs::path locked;  // made 0555 (a file: 0000)
        std::string says;
    } cases[] = {
        {"node1 made by another user", node1,
         "needs read and write permission on " + node1.string() + " (it belongs to " + owner +
             ", mode 0555): give it to the user the board runs doors as (chown -R " + user + " " +
             door_.string() + "), or remove it and the launcher makes it anew"},
        {"a door directory the board's user cannot write", door_,
         "needs write permission on " + door_.string() + " to make node1 there (it belongs to " +
             owner + ", mode 0555): give it to the user the board runs doors as (chown " + user +
             " " + door_.string() + ")"},
        {"a drop file the board's user cannot read", board_ / "DOOR.SYS",
         "may not read it (it belongs to " + owner +
             ", mode 0000): run the launcher as the user the board writes its drop files for"},
        {"a door program the board's user cannot run", standIn_,
         "may not run it (it belongs to " + owner +
             ", mode 0000): it must be the mervano "
             "program, executable for that user (chmod a+x " +
             standIn_.string() + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(node1);
        if (c.locked == node1) fs::create_directory(node1);
        fs::permissions(c.locked, fs::is_directory(c.locked) ? fs::perms(0555) : fs::perms(0));
        std::vector<std::string> args = {Launcher, "--door-binary", standIn_.string(),
                                         (board_ / "DOOR.SYS").string(), door_.string()};
        if (root)
            args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                       "--clear-groups"});
        const RunResult run = RunTool(args);
        fs::permissions(c.locked, fs::perms(0755));
        EXPECT_NE(run.exitCode, 0);
        ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("user " + user + " (uid "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

// A drop file the board did not write where the command line says: the line says what was
// looked for where, and which placeholder of the board's command line gives it.
TEST_F(ToolsLauncher, AMissingDropFileIsNamedWithTheBoardsPlaceholders) {
    fs::create_directories(board_);
    WriteFile(board_ / "door32.sys", Door32("0", "0"));
    const struct Case {
        const char* what;
        fs::path given;
        std::string says;
    } cases[] = {
        {"another drop file there", board_ / "DOOR.SYS",
         "there is no DOOR.SYS in " + board_.string() +
             " (it holds door32.sys): give the "
             "launcher, as its first argument, what the board's placeholder for the drop file "
             "stands for ("},
        {"a directory that is not there", board_ / "temp1" / "DOOR32.SYS",
         "the directory " + (board_ / "temp1").string() + " does not exist"},
        {"a directory without one", door_, "the board writes its drop file elsewhere"},
        {"the placeholder itself", board_ / "%f", "the board passed its placeholder unfilled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = RunTool(
            {Launcher, "--door-binary", standIn_.string(), c.given.string(), door_.string()});
        EXPECT_EQ(run.exitCode, 2);
        ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Synchronet %f, WWIV %R"), std::string::npos) << run.err;
    }
}

// Many callers sent to one node at once: each door starts when the one before it has
// ended, and reads its own caller's DOOR.SYS.
TEST_F(ToolsLauncher, LaunchesForOneNodeTakeTurns) {
    const fs::path slow = dir_.Path() / "slow-door";
    WriteScript(slow,
                "read name < DOOR.SYS\nsleep 0.1\nread again < DOOR.SYS\n"
                "echo \"$name|$again\"\n");
    constexpr int callers = 6;
    std::vector<std::thread> launches;
    std::vector<RunResult> runs(callers);
    for (int i = 0; i < callers; ++i) {
        const fs::path drop = dir_.Path() / ("board" + std::to_string(i)) / "DOOR.SYS";
        fs::create_directories(drop.parent_path());
        WriteFile(drop, "Caller " + std::to_string(i) + "\r\n1\r\n2400\r\n30\r\nGR\r\n2\r\n");
        launches.emplace_back([&, i, drop] {
            runs[static_cast<std::size_t>(i)] =
                RunTool({Launcher, "--door-binary", slow.string(), drop.string(), door_.string()},
                        -1, std::chrono::seconds(20));
        });
    }
    for (std::thread& t : launches) t.join();
    for (int i = 0; i < callers; ++i) {
        const RunResult& run = runs[static_cast<std::size_t>(i)];
        const std::string name = "Caller " + std::to_string(i) + "\r";
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, name + "|" + name + "\n") << i;
    }
}

// A caller still on the node: the next launch waits its turn a little, then is refused.
TEST_F(ToolsLauncher, SecondLiveCallerOnANodeIsRefused) {
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", Door32("0", "0"));
    const tools::NodeDirectory held = tools::NodeDirectory::ForNode(door_, 3);
    const RunResult run = RunTool({Launcher, "--door-binary", standIn_.string(),
                                   (board_ / "DOOR32.SYS").string(), door_.string()});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.out, UnavailableLine);
    EXPECT_EQ(run.err, "mervano-launch: node directory " + (door_ / "node3").string() +
                           " is in use by another caller's door: give each caller a node of "
                           "its own\n");
}

// The sysop's line reaches the system log (a stand-in for /dev/log), as well as standard
// error.
TEST_F(ToolsLauncher, FailureLineReachesTheSystemLog) {
    const fs::path socketPath = dir_.Path() / "log";
    LogSocket log(socketPath);
    ASSERT_TRUE(log.Bound());
    const RunResult run =
        RunTool({Launcher, "--syslog-socket", socketPath.string(), "--door-binary",
                 standIn_.string(), (board_ / "missing" / "DOOR.SYS").string(), door_.string()});
    EXPECT_EQ(run.exitCode, 2);
    const std::string text = log.Next();
    EXPECT_EQ(text.rfind("<11>", 0), 0u) << text;
    EXPECT_NE(text.find(" mervano-launch["), std::string::npos) << text;
    EXPECT_NE(text.find("]: cannot read drop file " + (board_ / "missing" / "DOOR.SYS").string()),
              std::string::npos)
        << text;
    EXPECT_EQ(run.err.rfind("mervano-launch: cannot read drop file", 0), 0u) << run.err;
}

// The door the launcher starts logs where the launcher does.
TEST_F(ToolsLauncher, TheDoorIsGivenTheLaunchersSystemLog) {
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", Door32("0", "0"));
    WriteScript(standIn_, "printf %s \"$MERVANO_SYSLOG_SOCKET\"\n");
    const std::string socketPath = (dir_.Path() / "board-log").string();
    const RunResult run =
        RunTool({Launcher, "--syslog-socket", socketPath, "--door-binary", standIn_.string(),
                 (board_ / "DOOR32.SYS").string(), door_.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, socketPath);
}

TEST_F(ToolsLauncher, PrintedFieldsAreEscaped) {
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", Door32("2",
                                            "\x9b"
                                            "2J\x1b]0;x\x07"));
    const RunResult run = RunTool({Launcher, "--door-binary", standIn_.string(),
                                   (board_ / "DOOR32.SYS").string(), door_.string()});
    EXPECT_EQ(run.err,
              "mervano-launch: DOOR32.SYS line 2 (comm handle): \"\\x9b2J\\x1b]0;x\\x07\" is "
              "not a number; set the board to write one of the drop files mervano-launch(1) "
              "lists, as its documentation describes them\n");
}

// What the door writes last reaches the caller even when the door's end is seen first: here
// a child it leaves behind writes after it has ended.
TEST_F(ToolsLauncher, TelnetHandleBecomesTheDoorsLine) {
    const std::string answer = "echo \"door got $line\"\nhead -2 DOOR.SYS\n";
    for (const std::string& door :
         {"read line\n" + answer, "read line\n(sleep 0.5\n" + answer + ") &\nexit 0\n"}) {
        SCOPED_TRACE(door);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);  // inherited by the launcher
        fs::create_directories(board_);
        WriteFile(board_ / "DOOR32.SYS", Door32("2", std::to_string(pair[1])));
        const fs::path echo = dir_.Path() / "echo-door";
        WriteScript(echo, door);
        ASSERT_EQ(write(pair[0], "hello\n", 6), 6);
        const RunResult run = RunTool({Launcher, "--door-binary", echo.string(),
                                       (board_ / "DOOR32.SYS").string(), door_.string()});
        close(pair[1]);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "");
        std::string line;
        char buffer[256];
        ssize_t n;
        while ((n = read(pair[0], buffer, sizeof buffer)) > 0)
            line.append(buffer, static_cast<std::size_t>(n));
        close(pair[0]);
        EXPECT_EQ(line, "door got hello\nJohn Smith\r\n1\r\n");
    }
}

// The telnet layer where the caller's line needs it, and only there: on a handed telnet
// socket unless --raw, on a connection to the board with --telnet. With it, CR LF and a
// doubled 0xFF each reach the door as one byte, and the door's 0xFF reaches the caller doubled.
TEST_F(ToolsLauncher, TelnetLayerOnAHandedSocketUnlessRawAndOnAConnectionWithTelnet) {
    const fs::path byteDoor = dir_.Path() / "byte-door";
    // The first four bytes the door reads, in hex, then a 0xFF of its own.
    WriteScript(byteDoor,
                "got=$(head -c 4 | od -An -tx1 | tr -d ' \\n')\nprintf '%s\\377\\n' \"$got\"\n");
    const std::string keys = "x\r\n\xff\xffy";
    const std::string layered = "780dff79\xff\xff\n";
    const std::string raw = "780d0aff\xff\n";
    const struct Case {
        const char* what;
        std::vector<std::string> options;
        bool connect;
        std::string heard;
    } cases[] = {
        {"a handed telnet socket", {}, false, layered},
        {"a handed telnet socket, --raw", {"--raw"}, false, raw},
        {"a connection to the board, --telnet", {"--telnet"}, true, layered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(board_);
        std::vector<std::string> args = {Launcher, "--door-binary", byteDoor.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        int pair[2] = {-1, -1};
        int listening = -1;
        if (c.connect) {
            std::uint16_t port = 0;
            listening = ListenOnLoopback(port);
            ASSERT_GE(listening, 0);
            args.insert(args.end(), {"--connect", "127.0.0.1:" + std::to_string(port)});
            WriteFile(board_ / "DOOR32.SYS", Door32("2", "-1"));
        } else {
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);  // inherited by the launcher
            WriteFile(board_ / "DOOR32.SYS", Door32("2", std::to_string(pair[1])));
        }
        args.insert(args.end(), {(board_ / "DOOR32.SYS").string(), door_.string()});
        std::string heard;
        std::thread caller([&] {
            const int line =
                c.connect ? accept4(listening, nullptr, nullptr, SOCK_CLOEXEC) : pair[0];
            ASSERT_GE(line, 0);
            ASSERT_EQ(write(line, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
            char buffer[256];
            ssize_t n;
            while ((n = read(line, buffer, sizeof buffer)) > 0)
                heard.append(buffer, static_cast<std::size_t>(n));
            close(line);
        });
        const RunResult run = RunTool(args);
        if (pair[1] >= 0) close(pair[1]);
        caller.join();
        if (listening >= 0) close(listening);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(heard, c.heard);
    }
}

// A door that takes no keys for a while, whose caller fills every queue with keys and hangs
// up: the launcher waits for the door without spinning on the hang-up it cannot act on yet.
TEST_F(ToolsLauncher, ACallerGoneBehindKeysTheDoorHasNotTakenCostsNoProcessorTime) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    fcntl(pair[1], F_SETFD, 0);  // the board's end alone is inherited by the launcher
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", Door32("2", std::to_string(pair[1])));
    const fs::path sleeper = dir_.Path() / "sleeper";
    WriteScript(sleeper, "sleep 4\n");
    Child launcher({Launcher, "--door-binary", sleeper.string(), (board_ / "DOOR32.SYS").string(),
                    door_.string()});
    close(pair[1]);
    EXPECT_GT(Flood(pair[0], std::string(4096, 'k'), 1500ms), 0u);
    close(pair[0]);
    const long before = ProcessorTicks(launcher.Pid());
    std::this_thread::sleep_for(1s);
    const long used = ProcessorTicks(launcher.Pid()) - before;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 4) << "clock ticks in one second of waiting";
    EXPECT_EQ(launcher.Wait(10s), 0);
}

// A socket the board hands down, on DOOR32.SYS, inherited by the launcher alone; the test
// keeps the caller's end.
struct HandedSocket {
    HandedSocket() {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        fcntl(ends[1], F_SETFD, 0);
    }
    ~HandedSocket() {
        for (const int end : ends)
            if (end >= 0) close(end);
    }
    HandedSocket(const HandedSocket&) = delete;
    HandedSocket& operator=(const HandedSocket&) = delete;
    // The board's end goes with the launcher.
    void Handed() {
        close(ends[1]);
        ends[1] = -1;
    }
    int Caller() const { return ends[0]; }
    std::string Door32Handle() const { return std::to_string(ends[1]); }
    int ends[2] = {-1, -1};
};

// A caller who hangs up is heard by the door at once, as a board's door hears a dropped
// carrier: by SIGHUP, which it ends on through its own handler.
TEST_F(ToolsLauncher, ACallerWhoHangsUpIsSignalledToTheDoor) {
    HandedSocket line;
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", Door32("2", line.Door32Handle()));
    const fs::path door = dir_.Path() / "waiting-door";
    WriteScript(door, "trap 'exit 3' HUP\necho ready\nwhile :; do sleep 0.1; done\n");
    Child launcher({Launcher, "--door-binary", door.string(), (board_ / "DOOR32.SYS").string(),
                    door_.string()});
    line.Handed();
    std::string heard;
    char buffer[256];
    pollfd caller{line.Caller(), POLLIN, 0};
    while (heard.find("ready") == std::string::npos && poll(&caller, 1, 5000) > 0) {
        const ssize_t n = read(line.Caller(), buffer, sizeof buffer);
        if (n <= 0) break;
        heard.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_NE(heard.find("ready"), std::string::npos) << heard;
    close(line.ends[0]);
    line.ends[0] = -1;
    // Not 128 + SIGKILL: the launcher ends a door that has not run out long after.
    EXPECT_EQ(launcher.Wait(30s), 3) << "the door was not told of the hang-up";
}

// A caller's line that is one socket both ways is closed once, whether it is put on the door's
// standard input/output or served through the telnet layer.
TEST_F(ToolsLauncher, ALineThatIsOneSocketBothWaysIsClosedOnce) {
    const fs::path door = dir_.Path() / "short-door";
    WriteScript(door, "echo done\n");
    const struct Case {
        const char* what;
        std::vector<std::string> options;
    } cases[] = {
        {"on standard input/output", {"--raw"}},
        {"through the telnet layer", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandedSocket line;
        fs::create_directories(board_);
        WriteFile(board_ / "DOOR32.SYS", Door32("2", line.Door32Handle()));
        std::vector<std::string> args = {Launcher, "--door-binary", door.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {(board_ / "DOOR32.SYS").string(), door_.string()});
        const CloseTrace trace = TraceCloses(args);
        if (!trace.traced) GTEST_SKIP() << trace.why;
        line.Handed();
        EXPECT_EQ(trace.exitCode, 0);
        EXPECT_EQ(trace.notOpen, std::vector<long>{}) << "descriptors closed that were not open";
        char buffer[64];
        const ssize_t n = read(line.Caller(), buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "done\n");
    }
}

// ENiGMA writes comm handle -1 for a caller on standard input/output and Mystic on Unix 1,
// standard output itself; other boards may name a handle they never handed down.
TEST_F(ToolsLauncher, HandleMinusOneOrNotInheritedLeavesTheCallerOnStandardInputOutput) {
    struct Case {
        const char* handle;
        std::string err;
    } cases[] = {
        {"-1", ""},
        {"1", ""},
        {"250",
         "mervano-launch: comm handle 250 of the drop file is not open here; the caller stays on "
         "standard input/output (if the caller sees nothing, set the board to hand the door its "
         "socket, or to run it on standard I/O)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        fs::create_directories(board_);
        WriteFile(board_ / "DOOR32.SYS", Door32("2", c.handle));
        const RunResult run = RunTool({Launcher, "--door-binary", standIn_.string(),
                                       (board_ / "DOOR32.SYS").string(), door_.string()});
        EXPECT_EQ(run.exitCode, 7);
        EXPECT_EQ(run.out.rfind((door_ / "node3").string() + "\nJohn Smith\r\n1\r\n", 0), 0u)
            << run.out;
        EXPECT_EQ(run.err, c.err);
    }
}

// A board that listens for its door (ENiGMA's io: socket): the launcher connects and the
// connection is the door's line, the bytes as they are.
TEST_F(ToolsLauncher, ConnectMakesTheBoardsConnectionTheLine) {
    std::uint16_t listening = 0;
    const int board = ListenOnLoopback(listening);
    ASSERT_GE(board, 0);
    const std::string port = std::to_string(listening);
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", Door32("2", "-1"));
    const fs::path echo = dir_.Path() / "echo-door";
    WriteScript(echo, "read line\necho \"door got $line\"\nhead -2 DOOR.SYS\n");
    std::thread caller([&] {
        const int line = accept4(board, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(line, 0);
        ASSERT_EQ(write(line, "hello \xff\n", 9), 9);
        std::string got;
        char buffer[256];
        ssize_t n;
        while ((n = read(line, buffer, sizeof buffer)) > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        close(line);
        EXPECT_EQ(got, "door got hello \xff\nJohn Smith\r\n1\r\n");
    });
    const RunResult run =
        RunTool({Launcher, "--door-binary", echo.string(), "--connect", "127.0.0.1:" + port,
                 (board_ / "DOOR32.SYS").string(), door_.string()});
    caller.join();
    close(board);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST_F(ToolsLauncher, ConnectToNoBoardSaysSo) {
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", Door32("2", "-1"));
    for (const std::string& target : {std::string("127.0.0.1:1"), std::string("nowhere")}) {
        SCOPED_TRACE(target);
        const RunResult run = RunTool({Launcher, "--door-binary", standIn_.string(), "--connect",
                                       target, (board_ / "DOOR32.SYS").string(), door_.string()});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(target), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace toolstest
