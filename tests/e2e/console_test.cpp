// The sysop's console end to end: doors on pipe lines, as a board runs them, watched and
// typed into through mervano-console on a pseudo-terminal read by a terminal emulator.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>

#include "base/unique_fd.h"
#include "platform/host/console_place.h"
#include "platform/host/console_protocol.h"
#include "platform/host/console_server.h"
#include "platform/host/painter.h"
#include "support/e2e_console.h"
#include "support/telnet_client.h"
#include "support/tool_runs.h"
#include "tools/console/door_finder.h"

namespace e2e {
namespace {

const std::string Config = DosText({"42", "1", "ACME"});
const std::string MenuText = "Menu page one: 1 ACME Hardware";
const std::string MenuPrompt = "Select Listing Number or Press ENTER to exit -> ";
const std::string JohnsBar = " NAME: JOHN DOE  PORT: 1   BAUD: 2400  TIME LEFT: 30  ";

const std::string SecondMenuText = "Menu page two";
const std::string FirstOfPagesPrompt = "Press ENTER to continue -> ";

// `pages` 2: a second menu page, shown after Enter at the first.
const DoorDirectory& PrepareDoor(const DoorDirectory& dir, const std::string& caller,
                                 const std::string& minutes, int pages = 1) {
    dir.Write("DOOR.SYS", DosText({caller, "1", "2400", minutes, "GR", "1"}));
    dir.Write("MERVANO.CNF", pages == 1 ? Config : DosText({"42", "2", "ACME"}));
    dir.Write("MENU1.ANS", MenuText + "\r\n");
    dir.Write("MENU2.ANS", SecondMenuText + "\r\n");
    return dir;
}

// A door on a pipe line, run in a directory of the given name (node<N>: node N).
struct LineDoor {
    explicit LineDoor(const std::string& leaf, const std::string& caller = "JOHN DOE",
                      const std::string& minutes = "30", int pages = 1)
        : node(host::NodeOfDirectory(leaf)),
          dir(leaf),
          door(PrepareDoor(dir, caller, minutes, pages), DoorProcess::Wiring::Pipes) {}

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
    EXPECT_EQ(
        out.find("NODE  CALLER                          TIME LEFT  CONNECTED  DOOR DIRECTORY "), 0u)
        << out;
    EXPECT_EQ(lineWith(next.Socket(run)).find(columns("60007", "JOHN DOE", 8, "30 min     0:00:0")),
              0u)
        << out;
    EXPECT_NE(lineWith(next.Socket(run)).find(" " + next.dir.Root() + " "), std::string::npos)
        << "a node directory's door directory is its parent" << out;
    EXPECT_EQ(lineWith(anonymous.Socket(run)).find(columns("-", "ANN \u00C4LEE", 8, "45 min")), 0u)
        << "a door outside a node directory is node 0, shown as -" << out;
    EXPECT_NE(lineWith(anonymous.Socket(run)).find(" " + anonymous.dir.Path() + " "),
              std::string::npos)
        << "a door in a directory of its own runs for that one" << out;
    EXPECT_FALSE(Exists(otherStale));
    EXPECT_EQ(out.find("node60009-"), std::string::npos);

    ConsoleProcess nobody({"60012"});
    EXPECT_EQ(WEXITSTATUS(nobody.Finish()), 1);
    EXPECT_TRUE(Shows(nobody.View(), "no door is running on node 60012"))
        << nobody.View().AllRows();
}

// The line of a listing that holds `text`, without its line end; empty when none does.
std::string ListingLine(const std::string& out, const std::string& text) {
    const std::size_t at = out.find(text);
    if (at == std::string::npos) return std::string();
    const std::size_t start = out.rfind('\n', at) + 1;
    return out.substr(start, out.find_first_of("\r\n", at) - start);
}

// Far above the moment these ends take; a door or a console that sits out a wait misses it.
constexpr std::int64_t Promptly = 10000;

// Two door directories, each with a node 1 of its own (two boards, or a board and a
// gateway): the console tells them apart by their directory, attaches to the one named, and
// hangs its caller up as though the line had dropped.
TEST(EndToEndConsole, TwoDoorDirectoriesWithANodeOneEachAreToldApartAndOneCallerHungUp) {
    RuntimeDirectory run;
    LineDoor john("node1");
    // A backslash in the name: escaped once wherever the console shows it.
    LineDoor ann("node1", "AN\\LEE", "30", 2);
    ASSERT_TRUE(john.Ready(run)) << john.door.Output();
    ASSERT_TRUE(ann.Ready(run)) << ann.door.Output();

    ConsoleProcess listing({}, 26, 200);
    EXPECT_TRUE(CleanExit(listing.Finish()));
    for (const LineDoor* door : {&john, &ann}) {
        const std::string line = ListingLine(listing.Output(), door->Socket(run));
        EXPECT_EQ(line.find("1     "), 0u) << listing.Output();
        EXPECT_NE(line.find(" " + door->dir.Root() + " "), std::string::npos) << line;
    }

    ConsoleProcess either({"1"}, 26, 200);
    EXPECT_EQ(WEXITSTATUS(either.Finish()), 1);
    const std::string& said = either.Output();
    EXPECT_NE(said.find("2 doors answer for node 1; name one by its door directory "
                        "(mervano-console DIR 1) or its socket:"),
              std::string::npos)
        << said;
    for (const LineDoor* door : {&john, &ann})
        EXPECT_NE(ListingLine(said, door->Socket(run)).find("  " + door->dir.Root()),
                  std::string::npos)
            << said;

    ConsoleProcess console({ann.dir.Root(), "1"});
    ASSERT_TRUE(console.WaitForText(" node 1 | AN\\\\LEE | " + ann.dir.Root()))
        << console.View().AllRows();
    EXPECT_NE(console.View().Row(25).find("Ctrl-X hangs up | Ctrl-] detaches "), std::string::npos)
        << console.View().Row(25);
    // The question, and an answer that goes back: neither reaches the door (a Q would end it
    // at its introduction), and the keys after it do.
    console.Type("\x18");
    ASSERT_TRUE(
        console.WaitForText(" Hang up AN\\\\LEE on node 1? Y hangs up, any other key goes back"));
    console.Type("q");
    ASSERT_TRUE(console.WaitForText("Ctrl-X hangs up"));
    console.Type("\r");
    ASSERT_TRUE(ann.door.WaitFor(FirstOfPagesPrompt)) << ann.door.Output();

    console.Type("\x18");
    ASSERT_TRUE(console.WaitForText("Y hangs up"));
    const std::int64_t hungUp = NowMs();
    console.Type("y");
    EXPECT_TRUE(CleanExit(ann.door.Finish()));
    EXPECT_LT(NowMs() - hungUp, Promptly);
    EXPECT_EQ(ann.door.Output().find(SecondMenuText), std::string::npos)
        << "the carrier is gone: Enter is taken, and nothing more is sent";
    EXPECT_TRUE(CleanExit(console.Finish()));
    EXPECT_EQ(console.View().Row(0).find("Hung up AN\\\\LEE on node 1; the door has ended."), 0u)
        << console.View().AllRows();

    EXPECT_TRUE(Exists(john.Socket(run))) << "the other directory's node 1 runs on";
    john.door.Send("q");
    EXPECT_TRUE(CleanExit(john.door.Finish()));
}

// A caller who has stopped reading while the door sends a long screen: the door waits to
// write, its input still open. The sysop's hang-up is what ends such a call, so it must
// reach the door there too.
TEST(EndToEndConsole, AHangUpEndsADoorThatWaitsToWriteToACallerWhoStoppedReading) {
    RuntimeDirectory run;
    LineDoor line("node60014");
    DoorProcess& door = line.door;
    std::string big;
    while (big.size() < 4 * 1024 * 1024) big += "A long screen line of the menu page\r\n";
    line.dir.Write("MENU1.ANS", big);
    ASSERT_TRUE(line.Ready(run)) << door.Output();
    ConsoleProcess console({"60014"});
    ASSERT_TRUE(console.WaitForText(JohnsBar)) << console.View().AllRows();

    door.Send("\r");
    ASSERT_TRUE(door.WaitFor("A long screen line"));
    // Nothing more is read: the line fills, and the door waits in a write.
    usleep(300000);
    console.Type("\x18");
    ASSERT_TRUE(console.WaitForText("Y hangs up"));
    const std::int64_t hungUp = NowMs();
    console.Type("y");
    EXPECT_TRUE(CleanExit(door.Finish(DoorProcess::Reading::Stopped)));
    EXPECT_LT(NowMs() - hungUp, Promptly);
    EXPECT_TRUE(CleanExit(console.Finish()));
    EXPECT_EQ(console.View().Row(0).find("Hung up JOHN DOE on node 60014; the door has ended."), 0u)
        << console.View().AllRows();
}

// Under the gateway the door's files are linked into a node directory of the gateway's, and
// the gateway names itself in the door's environment: the console shows both, and its
// hang-up ends the caller's call.
TEST(EndToEndConsole, UnderTheGatewayTheConsoleNamesItAndHangsTheCallerUp) {
    using namespace std::chrono_literals;
    RuntimeDirectory run;
    const toolstest::TempDir scratch;
    const std::string examples = std::filesystem::canonical(MERVANO_EXAMPLES_DIR).string();
    toolstest::Child gateway({MERVANO_TELNETD_PATH, "--port", "0", "--ansi", "yes", "--charset",
                              "cp437", "--node-dir", (scratch.Path() / "nodes").string(),
                              examples});
    std::vector<std::string> log;
    const std::string listening = toolstest::WaitErrLine(gateway, "listening on ", 5s, log);
    ASSERT_NE(listening, "") << "the gateway did not start";
    const std::string port = listening.substr(listening.rfind(' ') + 1);
    toolstest::TelnetClient caller;
    ASSERT_TRUE(caller.Connect(static_cast<std::uint16_t>(std::stoi(port))));
    ASSERT_TRUE(caller.WaitFor("Type (Q)uit or Press ENTER To Continue -> ", 10s)) << caller.data;
    ASSERT_TRUE(Eventually([&] {
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(run.Sockets(), missing))
            if (entry.path().filename().string().starts_with("node1-")) return true;
        return false;
    }));

    ConsoleProcess listing({}, 26, 220);
    EXPECT_TRUE(CleanExit(listing.Finish()));
    const std::string line = ListingLine(listing.Output(), run.Sockets() + "/node1-");
    EXPECT_NE(line.find(" " + examples + " "), std::string::npos)
        << "the directory the node's files link to, not the node's parent\n"
        << listing.Output();
    EXPECT_NE(line.find(" telnet 127.0.0.1:" + port + " "), std::string::npos) << line;
    EXPECT_NE(listing.Output().find("GATEWAY"), std::string::npos);

    ConsoleProcess console({examples, "1"}, 26, 120);
    ASSERT_TRUE(console.WaitForText("| gateway telnet 127.0.0.1:" + port))
        << console.View().AllRows();
    console.Type("\x18");
    ASSERT_TRUE(console.WaitForText("Y hangs up"));
    console.Type("Y");
    EXPECT_TRUE(caller.WaitClosed(10s)) << "the gateway hangs up once the door has ended";
    EXPECT_TRUE(CleanExit(console.Finish()));
    caller.HangUp();
    const std::string end = toolstest::WaitErrLine(gateway, "end node=1", 5s, log);
    EXPECT_NE(end.find(" door=0"), std::string::npos) << end;
}

// A socket that is listened on and never answered, as a door stopped by SIGSTOP leaves one, or
// as another user might plant one.
base::UniqueFd SilentSocket(const std::string& path) {
    base::UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << path;
    EXPECT_EQ(listen(fd.Get(), 8), 0);
    return fd;
}

// A directory made by `owner`, as that user would have made it.
std::string MadeBy(const std::string& path, uid_t owner) {
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0) << path;
    return path;
}

constexpr uid_t Intruder = 65533;
constexpr uid_t BoardUser = 65534;

// Another local user makes the console directories first: root's /tmp/mervano-0 with a
// door of their making in it, and the board user's /tmp/mervano-<uid>. Root's console
// neither lists nor attaches to theirs, the board's door offers its console in a directory of
// its own beside the taken one, and its user's console finds it and says what was taken.
// Doors that do not answer cost a listing about a second, however many there are.
TEST(EndToEndConsole, AnotherUsersDirectoriesNeitherFoolNorSilenceNorSlowTheConsole) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can act as other users here";
    RuntimeDirectory run;
    const std::string rootsFallback = MadeBy(run.Temporary() + "/mervano-0", Intruder);
    const std::string fakeDoor = rootsFallback + "/node7-" + std::to_string(getpid()) + ".sock";
    const base::UniqueFd fake = SilentSocket(fakeDoor);
    ASSERT_EQ(chown(fakeDoor.c_str(), Intruder, Intruder), 0);
    const std::string boardsFallback =
        MadeBy(run.Temporary() + "/mervano-" + std::to_string(BoardUser), Intruder);
    std::vector<base::UniqueFd> silent;
    silent.reserve(8);
    ASSERT_EQ(mkdir(run.Sockets().c_str(), 0700), 0);
    for (int i = 0; i < 8; ++i)
        silent.push_back(SilentSocket(run.SocketOf(61000 + static_cast<unsigned>(i), getpid())));

    // The board's user runs the programs from a place of its own, and has no runtime
    // directory.
    const toolstest::TempDir programs;
    ASSERT_EQ(chmod(programs.Path().c_str(), 0755), 0);
    for (const char* program : {MERVANO_BINARY, MERVANO_CONSOLE_PATH})
        std::filesystem::copy_file(program,
                                   programs.Path() / std::filesystem::path(program).filename());
    const RunAs board{BoardUser, {"XDG_RUNTIME_DIR"}, {}};
    DoorDirectory dir("node1");
    PrepareDoor(dir, "JOHN DOE", "30");
    ASSERT_EQ(chmod(dir.Root().c_str(), 0755), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Root()))
        ASSERT_EQ(chown(entry.path().c_str(), BoardUser, BoardUser), 0);
    DoorProcess door(dir.Path(), {(programs.Path() / "mervano").string()},
                     DoorProcess::Wiring::Pipes, 25, 80, DoorProcess::ErrorsTo::Pipe, {}, board);
    ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
    std::string boardsSocket;
    ASSERT_TRUE(Eventually([&] {
        for (const auto& entry : std::filesystem::directory_iterator(run.Temporary())) {
            const std::string name = entry.path().filename().string();
            const std::string socket =
                entry.path().string() + "/node1-" + std::to_string(door.Pid()) + ".sock";
            if (name.starts_with("mervano-65534-") && Exists(socket)) boardsSocket = socket;
        }
        return !boardsSocket.empty();
    })) << "the door's console is offered beside the taken directory";

    ConsoleProcess boards({}, 26, 200, board, (programs.Path() / "mervano-console").string());
    EXPECT_TRUE(CleanExit(boards.Finish()));
    EXPECT_EQ(ListingLine(boards.Output(), boardsSocket).find("1     JOHN DOE "), 0u)
        << boards.Output();
    EXPECT_NE(boards.Output().find("Not looked in: " + boardsFallback +
                                   " belongs to another user (uid 65533), so this user's doors "
                                   "use one of their own beside it."),
              std::string::npos)
        << boards.Output();

    // Root's own door, listed after the eight: it is asked beside them, not after them.
    LineDoor rootsDoor("node61010");
    ASSERT_TRUE(rootsDoor.Ready(run)) << rootsDoor.door.Output();
    const std::int64_t asked = NowMs();
    ConsoleProcess roots({}, 26, 200);
    EXPECT_TRUE(CleanExit(roots.Finish()));
    EXPECT_LT(NowMs() - asked, tools::AskAllMs + 2000)
        << "eight doors that do not answer are waited for at once";
    const std::string& listed = roots.Output();
    EXPECT_EQ(ListingLine(listed, rootsDoor.Socket(run)).find("61010 JOHN DOE "), 0u) << listed;
    rootsDoor.door.Send("q");
    EXPECT_TRUE(CleanExit(rootsDoor.door.Finish()));
    EXPECT_EQ(listed.find("node7-"), std::string::npos) << "no fake door listed" << listed;
    EXPECT_NE(
        listed.find("Not looked in: " + rootsFallback + " belongs to another user (uid 65533)"),
        std::string::npos)
        << listed;
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_NE(ListingLine(listed, run.SocketOf(61000 + i, getpid())).find("(not answering)"),
                  std::string::npos)
            << listed;

    ConsoleProcess attach({fakeDoor});
    EXPECT_EQ(WEXITSTATUS(attach.Finish()), 1);
    EXPECT_NE(attach.Output().find("will not attach to " + fakeDoor + ": " + rootsFallback +
                                   " belongs to another user (uid 65533); run mervano-console "
                                   "as that user"),
              std::string::npos)
        << attach.Output();

    door.Send("q");
    EXPECT_TRUE(CleanExit(door.Finish()));
    EXPECT_NE(door.Errors().find(boardsFallback + " belongs to another user (uid 65533): the "
                                                  "console is offered in "),
              std::string::npos)
        << door.Errors();
}

}  // namespace
}  // namespace e2e
