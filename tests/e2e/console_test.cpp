// The sysop's console end to end: doors on pipe lines, as a board runs them, watched and
// typed into through mervano-console on a pseudo-terminal read by a terminal emulator.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "platform/host/console_place.h"
#include "platform/host/console_protocol.h"
#include "platform/host/console_server.h"
#include "platform/host/painter.h"
#include "support/e2e_console.h"
#include "support/tool_runs.h"
#include "tools/console/door_finder.h"

namespace e2e {
namespace {

const std::string Config = DosText({"42", "1", "ACME"});
const std::string MenuText = "Menu page one: 1 ACME Hardware";
const std::string MenuPrompt = "Select Listing Number or Press ENTER to exit -> ";
const std::string JohnsBar = " NAME: JOHN DOE  PORT: 1   BAUD: 2400  TIME LEFT: 30  ";

const DoorDirectory& PrepareDoor(const DoorDirectory& dir, const std::string& caller,
                                 const std::string& minutes) {
    dir.Write("DOOR.SYS", DosText({caller, "1", "2400", minutes, "GR", "1"}));
    dir.Write("MERVANO.CNF", Config);
    dir.Write("MENU1.ANS", MenuText + "\r\n");
    return dir;
}

// A door on a pipe line, run in a directory of the given name (node<N>: node N).
struct LineDoor {
    explicit LineDoor(const std::string& leaf, const std::string& caller = "JOHN DOE",
                      const std::string& minutes = "30")
        : node(host::NodeOfDirectory(leaf)),
          dir(leaf),
          door(PrepareDoor(dir, caller, minutes), DoorProcess::Wiring::Pipes) {}

    // At its introduction prompt, with its console offered.
    bool Ready(const RuntimeDirectory& run) {
        return door.WaitFor(IntroPrompt) && ConsoleOffered(run, node, door);
    }
    std::string Socket(const RuntimeDirectory& run) const { return run.SocketOf(node, door.Pid()); }

    unsigned node;
    DoorDirectory dir;
    DoorProcess door;
};

bool Shows(const TerminalView& view, const std::string& text) {
    return view.AllRows().find(text) != std::string::npos;
}

// A console that speaks the socket's messages by hand (and need not read what it is sent).
class RawConsole {
  public:
    explicit RawConsole(const std::string& path) : fd_(tools::ConnectToDoor(path)) {}
    ~RawConsole() {
        if (fd_ >= 0) close(fd_);
    }
    RawConsole(const RawConsole&) = delete;
    RawConsole& operator=(const RawConsole&) = delete;

    bool Connected() const { return fd_ >= 0; }
    void Send(const std::string& message) {
        const ssize_t n = send(fd_, message.data(), message.size(), MSG_NOSIGNAL);
        (void)n;
    }
    // The next message, waiting up to timeoutMs; empty at the end or when none came.
    std::string Next(int timeoutMs) {
        pollfd pfd{fd_, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0) return std::string();
        std::string message(host::ConsoleScreen::Size + 1, '\0');
        const ssize_t n = recv(fd_, message.data(), message.size(), MSG_DONTWAIT);
        message.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        if (n == 0) ended_ = true;
        return message;
    }
    // Reads everything until the door closes the socket; false when it stays open.
    bool DrainedToTheEnd(std::int64_t patienceMs) {
        const std::int64_t until = NowMs() + patienceMs;
        while (!ended_ && NowMs() < until) Next(100);
        return ended_;
    }

  private:
    int fd_;
    bool ended_ = false;
};

TEST(EndToEndConsole, ShowsTheCallersScreenWithTheBarAndTypesIntoTheDoorsPrompt) {
    RuntimeDirectory run;
    LineDoor line("node60003");
    DoorProcess& door = line.door;
    ASSERT_TRUE(line.Ready(run)) << door.Output();

    ConsoleProcess console({"60003"});
    ASSERT_TRUE(console.WaitForText(JohnsBar)) << console.View().AllRows();
    ASSERT_TRUE(console.WaitForText("Type (Q)uit or Press ENTER To Continue ->"));
    const TerminalView& seen = console.View();
    // The caller's terminal reads code page 437; this one reads UTF-8.
    TerminalView caller(25, 80);
    std::string callersText;
    base::AppendCp437TextAsUtf8(callersText, door.Output());
    caller.Feed(callersText);
    for (int r = 0; r < 22; ++r) EXPECT_EQ(seen.Row(r), caller.Row(r)) << "row " << r + 1;
    EXPECT_EQ(seen.Cursor().row, caller.Cursor().row);
    EXPECT_EQ(seen.Cursor().col, caller.Cursor().col);
    const std::string rule = [] {
        std::string r;
        for (int i = 0; i < 78; ++i) TerminalView::AppendUtf8(r, U'\u2550');
        return r;
    }();
    EXPECT_EQ(seen.Row(22).substr(0, rule.size()), rule);
    EXPECT_EQ(seen.Row(24).substr(0, rule.size()), rule);
    EXPECT_NE(seen.Row(25).find("node 60003"), std::string::npos) << seen.Row(25);
    EXPECT_NE(seen.Row(25).find("Ctrl-] detaches"), std::string::npos);
    EXPECT_EQ(door.Output().find("NAME:"), std::string::npos) << "the bar is the sysop's alone";

    // Enter typed at the console answers the introduction, as the local keyboard would.
    console.Type("\r");
    ASSERT_TRUE(door.WaitFor(MenuPrompt)) << door.Output();
    ASSERT_TRUE(console.WaitForText(MenuText));
    std::size_t typedAt = door.Output().rfind(MenuPrompt) + MenuPrompt.size();
    // The up arrow reaches the door as the BIOS gives it, 0 and 48h: the prompt takes the
    // H. A colour sequence is no key, and a message that is not keys is no input at all.
    console.Type("\x1b[A");
    ASSERT_TRUE(door.WaitFor("H", typedAt)) << door.Output().substr(typedAt);
    {
        RawConsole junk(line.Socket(run));
        junk.Send("ZJUNK");
    }
    console.Type("\x1b[31mA");
    ASSERT_TRUE(door.WaitFor("HA", typedAt));
    ASSERT_TRUE(console.WaitUntil(
        [](const TerminalView& v) { return v.AllRows().find("-> HA") != std::string::npos; }));
    EXPECT_EQ(door.Output().substr(typedAt), "HA") << "only the door's own echo of the keys";

    const termios before = console.Settings();
    console.Type("\x1d");
    EXPECT_TRUE(CleanExit(console.Finish()));
    // Where the terminal's cursor was before (the top of an empty screen), not where the
    // door's cursor was.
    EXPECT_EQ(console.View().Row(0).find("Detached from node 60003."), 0u)
        << console.View().AllRows();
    const termios after = console.Settings();
    EXPECT_EQ(before.c_lflag & ICANON, 0u) << "raw while attached";
    EXPECT_NE(after.c_lflag & (ICANON | ECHO), 0u) << "put back on detaching";

    door.CloseInput();
    EXPECT_TRUE(CleanExit(door.Finish()));
}

TEST(EndToEndConsole, TwoConsolesFollowOneDoorAndOneDetachesAndComesBack) {
    RuntimeDirectory run;
    LineDoor line("node60004");
    DoorProcess& door = line.door;
    ASSERT_TRUE(line.Ready(run));
    const std::string socket = line.Socket(run);

    ConsoleProcess first({"60004"});
    ConsoleProcess second({socket});
    ASSERT_TRUE(first.WaitForText(JohnsBar));
    ASSERT_TRUE(second.WaitForText(JohnsBar)) << second.Output();
    second.Type("\r");
    ASSERT_TRUE(first.WaitForText(MenuText)) << "keys typed at one console show on every one";
    ASSERT_TRUE(second.WaitForText(MenuText));

    first.Type("\x1d");
    EXPECT_TRUE(CleanExit(first.Finish()));
    second.Type("7");
    ASSERT_TRUE(door.WaitFor(MenuPrompt + "7"));
    ASSERT_TRUE(second.WaitForText("-> 7"));

    ConsoleProcess again({"60004"});
    ASSERT_TRUE(again.WaitForText("-> 7")) << again.View().AllRows();
    again.Type("\x08");
    ASSERT_TRUE(second.WaitUntil(
        [](const TerminalView& v) { return v.AllRows().find("-> 7") == std::string::npos; }));

    // One console is ended by a signal, the other by the door's end when the caller hangs
    // up: both put their terminal back.
    kill(second.Pid(), SIGTERM);
    EXPECT_TRUE(CleanExit(second.Finish()));
    door.CloseInput();
    EXPECT_TRUE(CleanExit(door.Finish()));
    EXPECT_TRUE(CleanExit(again.Finish()));
    EXPECT_EQ(again.View().Row(0).find("The door on node 60004 has ended."), 0u)
        << again.View().AllRows();
    for (const ConsoleProcess* c : {&second, &again}) {
        EXPECT_NE(c->Settings().c_lflag & ICANON, 0u);
        EXPECT_NE(c->Output().find(host::ScreenPainter::LeaveSequence()), std::string::npos)
            << "the alternate screen left";
    }
}

TEST(EndToEndConsole, WatchingChangesNothingTheCallerReceivesAndAStalledConsoleIsLetGo) {
    RuntimeDirectory run;
    const auto session = [&](bool watched) {
        LineDoor line("node60005");
        DoorProcess& door = line.door;
        EXPECT_TRUE(line.Ready(run));
        const std::string socket = line.Socket(run);
        std::unique_ptr<ConsoleProcess> console;
        std::vector<std::unique_ptr<RawConsole>> stalled;
        if (watched) {
            console = std::make_unique<ConsoleProcess>(std::vector<std::string>{"60005"});
            EXPECT_TRUE(console->WaitForText(JohnsBar));
            // Every other place taken by consoles that never read what they are sent.
            for (int i = 1; i < host::ConsoleServer::MostConsoles; ++i)
                stalled.push_back(std::make_unique<RawConsole>(socket));
            RawConsole oneTooMany(socket);
            std::string bye;
            while (true) {
                const std::string m = oneTooMany.Next(2000);
                if (m.empty() || m[0] == 'B') {
                    bye = m;
                    break;
                }
            }
            EXPECT_EQ(bye, std::string("B\x03", 2)) << "every place is taken";
        }
        door.Send("\r");
        EXPECT_TRUE(door.WaitFor(MenuPrompt));
        // Each key's echo changes the screen, and each change goes to every console.
        for (int i = 0; i < 60; ++i) {
            const std::size_t from = door.Output().size();
            door.Send(i < 30 ? "x" : "\x08");
            EXPECT_TRUE(door.WaitFor(i < 30 ? "x" : "\x08 \x08", from)) << i;
            usleep(10000);
        }
        if (watched) {
            // Not read while the door tries them: each is behind, and stays so.
            usleep(static_cast<useconds_t>(host::ConsoleServer::StallMs + 1000) * 1000);
            for (auto& raw : stalled)
                EXPECT_TRUE(raw->DrainedToTheEnd(2000)) << "a console that takes nothing is let go";
            EXPECT_TRUE(console->WaitForText(MenuPrompt)) << "the one that reads stays";
        }
        door.Send("\r");
        EXPECT_TRUE(CleanExit(door.Finish()));
        return door.Output();
    };
    const std::string unwatched = session(false);
    const std::string watched = session(true);
    EXPECT_EQ(watched, unwatched);
}

// The lowest descriptor number a process has free.
rlim_t LowestFreeDescriptor(pid_t pid) {
    std::vector<bool> taken;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        const auto fd = static_cast<std::size_t>(std::stoul(entry.path().filename().string()));
        if (fd >= taken.size()) taken.resize(fd + 1);
        taken[fd] = true;
    }
    std::size_t fd = 0;
    while (fd < taken.size() && taken[fd]) ++fd;
    return static_cast<rlim_t>(fd);
}

// A door that a board has handed so many descriptors that none is left when a console
// connects: the connection waits in the socket's queue, without the door's idle wait
// spinning over it, and is taken once a descriptor is free.
TEST(EndToEndConsole, AConsoleThatFindsNoDescriptorFreeWaitsWithoutTheDoorSpinning) {
    // The undefined-behaviour checker opens a pipe to test memory it reads: with no
    // descriptor free it takes every virtual call for a fault and ends the door.
    if (MERVANO_SANITIZED != 0) GTEST_SKIP() << "a sanitized door needs descriptors of its own";
    RuntimeDirectory run;
    LineDoor line("node60013");
    DoorProcess& door = line.door;
    ASSERT_TRUE(line.Ready(run));
    rlimit was{};
    ASSERT_EQ(prlimit(door.Pid(), RLIMIT_NOFILE, nullptr, &was), 0);
    rlimit full = was;
    full.rlim_cur = LowestFreeDescriptor(door.Pid());
    ASSERT_EQ(prlimit(door.Pid(), RLIMIT_NOFILE, &full, nullptr), 0);

    RawConsole console(line.Socket(run));
    ASSERT_TRUE(console.Connected());
    EXPECT_EQ(console.Next(500), "") << "no descriptor to take it with";
    const long before = toolstest::ProcessorTicks(door.Pid());
    sleep(1);
    const long used = toolstest::ProcessorTicks(door.Pid()) - before;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 4) << "clock ticks in one second of waiting";

    ASSERT_EQ(prlimit(door.Pid(), RLIMIT_NOFILE, &was, nullptr), 0);
    const std::string hello = console.Next(5000);
    const auto decoded = host::DecodeHello(
        std::span(reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size()));
    ASSERT_TRUE(decoded.has_value()) << "taken once a descriptor is free";
    EXPECT_EQ(decoded->pid, door.Pid());
    door.Send("q");
    EXPECT_TRUE(CleanExit(door.Finish()));
}

TEST(EndToEndConsole, SocketIsTheOwnersAloneAndGoneAfterEveryEnd) {
    RuntimeDirectory run;
    for (const std::string end : {"quit", "hang-up", "SIGTERM", "SIGHUP", "fault"}) {
        LineDoor line("node60006");
        DoorProcess& door = line.door;
        ASSERT_TRUE(line.Ready(run)) << end;
        const std::string socket = line.Socket(run);
        struct stat st {};
        ASSERT_EQ(lstat(socket.c_str(), &st), 0) << end;
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_uid, geteuid());
        ASSERT_EQ(lstat(run.Sockets().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        if (end == "quit") door.Send("q");
        if (end == "hang-up") door.CloseInput();
        if (end == "SIGTERM") kill(door.Pid(), SIGTERM);
        if (end == "SIGHUP") kill(door.Pid(), SIGHUP);
        if (end == "fault") kill(door.Pid(), SIGSEGV);
        const int status = door.Finish();
        if (end == "fault")
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        else
            EXPECT_TRUE(CleanExit(status)) << end;
        EXPECT_FALSE(Exists(socket)) << end;
    }
}

// A socket left where nothing listens any more, as a door killed outright leaves one.
void LeaveStaleSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);
}

pid_t DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(EndToEndConsole, ListingNamesEachDoorAndClearsTheSocketsOfDoorsThatDied) {
    RuntimeDirectory run;
    LineDoor killed("node60007");
    ASSERT_TRUE(killed.Ready(run));
    const std::string killedSocket = killed.Socket(run);
    kill(killed.door.Pid(), SIGKILL);
    killed.door.Finish();
    ASSERT_TRUE(Exists(killedSocket)) << "nothing removes it on SIGKILL";

    // The next door on the node clears it; a listing clears any other.
    LineDoor next("node60007");
    ASSERT_TRUE(next.Ready(run));
    EXPECT_FALSE(Exists(killedSocket));
    const std::string otherStale = run.SocketOf(60009, DeadPid());
    LeaveStaleSocket(otherStale);
    LineDoor anonymous("guest", "ANN \x8ELEE", "45");
    ASSERT_TRUE(anonymous.Ready(run));

    // Other doors of this machine may be listed too: only these lines are looked at.
    ConsoleProcess listing({}, 26, 140);
    EXPECT_TRUE(CleanExit(listing.Finish()));
    const std::string& out = listing.Output();
    const auto lineWith = [&](const std::string& text) {
        const std::size_t at = out.find(text);
        if (at == std::string::npos) return std::string();
        const std::size_t start = out.rfind('\n', at) + 1;
        return out.substr(start, out.find('\r', at) - start);
    };
    const auto columns = [](const std::string& node, const std::string& caller, int callerLength,
                            const std::string& left) {
        return node + std::string(6 - node.size(), ' ') + caller +
               std::string(static_cast<std::size_t>(32 - callerLength), ' ') + left;
    };
    EXPECT_EQ(out.find("NODE  CALLER                          TIME LEFT  CONNECTED  SOCKET"), 0u)
        << out;
    EXPECT_EQ(lineWith(next.Socket(run)).find(columns("60007", "JOHN DOE", 8, "30 min     0:00:0")),
              0u)
        << out;
    EXPECT_EQ(lineWith(anonymous.Socket(run)).find(columns("-", "ANN \u00C4LEE", 8, "45 min")), 0u)
        << "a door outside a node directory is node 0, shown as -" << out;
    EXPECT_FALSE(Exists(otherStale));
    EXPECT_EQ(out.find("node60009-"), std::string::npos);

    ConsoleProcess nobody({"60012"});
    EXPECT_EQ(WEXITSTATUS(nobody.Finish()), 1);
    EXPECT_TRUE(Shows(nobody.View(), "no door is running on node 60012"))
        << nobody.View().AllRows();
}

}  // namespace
}  // namespace e2e
