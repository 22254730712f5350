// The caller gateway end to end: the built mervano-telnetd on loopback, real sockets, callers
// as terminal programs are (tests/support/telnet_client.h), stand-in doors and the door itself.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <span>
#include <sstream>
#include <thread>

#include "base/cp437.h"
#include "support/gateway_fixture.h"
#include "support/telnet_client.h"
#include "support/terminal_view.h"
#include "support/tool_runs.h"
#include "tools/common/nodes/door_process.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Connections waiting in the kernel's queue for the listening socket on 127.0.0.1:`port` (a
// listening socket's rx_queue in /proc/net/tcp); -1 when there is no such socket.
long WaitingToBeAccepted(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        // The address as it lies in memory, the port as a number, both in hex.
        const std::size_t colon = local.find(':');
        constexpr const char* listening = "0A";
        if (state != listening || colon == std::string::npos ||
            std::stoul(local.substr(0, colon), nullptr, 16) != htonl(INADDR_LOOPBACK) ||
            std::stoul(local.substr(colon + 1), nullptr, 16) != port) {
            continue;
        }
        return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return -1;
}

// A tmpfs mounted at `at` (made when missing) with `options`, unmounted when it goes: a disk
// that can be filled without filling the machine's.
class Tmpfs {
  public:
    Tmpfs(const fs::path& at, const std::string& options) : at_(at) {
        fs::create_directories(at);
        mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~Tmpfs() {
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool Mounted() const { return mounted_; }

  private:
    fs::path at_;
    bool mounted_ = false;
};

// Writes `file` until its disk has no room left; whether it came to that.
bool FillUp(const fs::path& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    bool full = false;
    for (int i = 0; i < 100000 && !full; ++i) {
        full = write(fd, block.data(), block.size()) < 0 && errno == ENOSPC;
    }
    close(fd);
    return full;
}

// A TCP connection to [`to`]:`port` from `from`, both numeric IPv6 addresses; -1 when it
// cannot be made.
int ConnectV6(std::uint16_t port, const char* to, const char* from) {
    sockaddr_in6 source{};
    sockaddr_in6 target{};
    source.sin6_family = target.sin6_family = AF_INET6;
    target.sin6_port = htons(port);
    if (inet_pton(AF_INET6, from, &source.sin6_addr) != 1 ||
        inet_pton(AF_INET6, to, &target.sin6_addr) != 1) {
        return -1;
    }
    const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
        return fd;
    }
    if (fd >= 0) close(fd);
    return -1;
}

// Whether this process may make a namespace of the kind `flag` says (a container may not let
// even root), tried in a child of its own.
bool MayUnshare(int flag) {
    const pid_t child = fork();
    if (child == 0) _exit(unshare(flag) == 0 ? 0 : 1);
    int status = 1;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// In a network namespace of its own (the calling thread's alone): loopback up, with the
// IPv6 `addresses` (each /64) on it. Needs root.
bool OwnLoopbackWith(const std::vector<std::string>& addresses) {
    if (unshare(CLONE_NEWNET) != 0) return false;
    const int v4 = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int v6 = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq up{};
    std::strncpy(up.ifr_name, "lo", IFNAMSIZ - 1);
    bool done = v4 >= 0 && v6 >= 0 && ioctl(v4, SIOCGIFFLAGS, &up) == 0;
    up.ifr_flags = static_cast<short>(up.ifr_flags | IFF_UP);
    done = done && ioctl(v4, SIOCSIFFLAGS, &up) == 0;
    // struct in6_ifreq of <linux/ipv6.h>, which does not go with the C library's headers.
    struct {
        in6_addr address;
        std::uint32_t prefix;
        int index;
    } added{};
    added.prefix = 64;
    added.index = static_cast<int>(if_nametoindex("lo"));
    for (const std::string& address : addresses) {
        done = done && inet_pton(AF_INET6, address.c_str(), &added.address) == 1 &&
               ioctl(v6, SIOCSIFADDR, &added) == 0;
    }
    if (v4 >= 0) close(v4);
    if (v6 >= 0) close(v6);
    return done;
}

class ToolsTelnetd : public GatewayFixture {
  protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        // A door that shows its drop file, then echoes what it is sent.
        WriteScript(showDrop_, "cat DOOR.SYS\nexec cat\n");
    }

    void StartServer(const std::vector<std::string>& options, const std::string& doorBinary = {},
                     const fs::path& doorDir = {}) {
        const std::string line =
            StartGateway(options, doorBinary.empty() ? showDrop_.string() : doorBinary, doorDir,
                         "listening on ");
        port_ = ListeningPort(line);
        ASSERT_NE(port_, 0) << line;
    }

    // A caller in the door: connected, past the name prompt when there is one, its drop file
    // shown by the stand-in door.
    std::unique_ptr<TelnetClient> CallIn(const char* source = nullptr, const std::string& name = {},
                                         std::string terminal = {}) {
        auto client = std::make_unique<TelnetClient>(std::move(terminal));
        EXPECT_TRUE(client->Connect(port_, "127.0.0.1", source));
        if (!name.empty()) {
            EXPECT_TRUE(client->WaitFor("Your name: ", 5s)) << client->data;
            client->Type(name + "\r\n");
        }
        EXPECT_TRUE(client->WaitFor("\r\n38400\r\n60\r\n", 8s)) << client->data;
        return client;
    }

    // The gateway as inetd starts it: `client` connected, and the connection accepted and
    // handed over as the gateway's standard input/output.
    void StartInetd(TelnetClient& client, const fs::path& doorBinary) {
        std::uint16_t port = 0;
        const int listener = ListenOnLoopback(port);
        ASSERT_GE(listener, 0);
        ASSERT_TRUE(client.Connect(port));
        const int connection = accept(listener, nullptr, nullptr);
        close(listener);
        ASSERT_GE(connection, 0);
        std::vector<std::string> args = {
            MERVANO_TELNETD_PATH, "--inetd", "--node-dir", nodes_.string(), "--door-binary",
            doorBinary.string(),  "--ansi",  "no",         "--charset",     "cp437",
            door_.string()};
        server_ = std::make_unique<Child>(args, std::vector<std::string>{}, connection);
        close(connection);
    }

    // A caller from `source` served on node `node` while whatever the test does goes on: in
    // the door, which echoes what it is sent. Left connected.
    std::unique_ptr<TelnetClient> Served(int node, const char* source = "127.0.1.9") {
        auto caller = std::make_unique<TelnetClient>();
        EXPECT_TRUE(caller->Connect(port_, "127.0.0.1", source));
        const std::string drop =
            "Guest\r\n1\r\n38400\r\n60\r\nM\r\n" + std::to_string(node) + "\r\n";
        EXPECT_TRUE(caller->WaitFor(drop, 5s)) << caller->data;
        caller->Type("still here\r\n");
        EXPECT_TRUE(caller->WaitFor("still here\r", 5s)) << caller->data;
        return caller;
    }

    // Rows of what a local user, a broken disk or a door can do around the nodes: each with
    // its options, a door of its own (a script; empty: the drop file, then an echo), what is
    // done before
    // the gateway starts and what is done with it running, and what must follow. Each row
    // serves callers meanwhile itself (Served), and leaves no door running.
    struct NodeRow {
        const char* what;
        std::vector<std::string> options;
        std::string door;
        std::function<void()> prepare;
        std::function<void()> act;
    };
    void RunNodeRows(const std::vector<NodeRow>& rows) {
        const fs::path door = dir_.Path() / "row-door";
        for (const NodeRow& row : rows) {
            SCOPED_TRACE(row.what);
            log_.clear();
            WriteScript(door, row.door.empty() ? "cat DOOR.SYS\nexec cat\n" : row.door);
            fs::permissions(door, fs::perms::all);
            if (row.prepare) row.prepare();
            StartServer(row.options, door.string());
            row.act();
            if (server_->Pid() > 0) {
                for (int i = 0; i < 200 && !Children(server_->Pid()).empty(); ++i) {
                    std::this_thread::sleep_for(50ms);
                }
                EXPECT_EQ(Children(server_->Pid()), "") << "doors left running";
            }
            server_.reset();
            mounts_.clear();
            fs::remove_all(nodes_);
        }
    }
    // Lines logged so far holding `text`.
    long LoggedLines(const std::string& text) const {
        return std::count_if(log_.begin(), log_.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    std::vector<std::unique_ptr<Tmpfs>> mounts_;
    fs::path showDrop_ = dir_.Path() / "show-drop";
};

// Quick settings: nothing to detect, so the prompt or the door comes at once.
const std::vector<std::string> Plain = {"--ansi", "no", "--charset", "cp437"};

TEST_F(ToolsTelnetd, SeveralCallersAtOnceEachWithTheirOwnNameAndNode) {
    StartServer(With(Plain, {"--ask-name", "--nodes", "3", "--per-address", "3"}));
    const std::vector<std::string> names = {"Ann Archer", "Bob", "Cy Young"};
    std::vector<std::unique_ptr<TelnetClient>> callers;
    for (std::size_t i = 0; i < names.size(); ++i) {
        callers.push_back(std::make_unique<TelnetClient>());
        ASSERT_TRUE(callers.back()->Connect(port_));
    }
    // All three are at the prompt before any answers.
    for (auto& caller : callers) ASSERT_TRUE(caller->WaitFor("Your name: ", 5s)) << caller->data;
    std::set<std::string> nodesSeen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        TelnetClient& caller = *callers[i];
        caller.Type(names[i] + "\r\n");
        const std::string drop =
            "Your name: " + names[i] + "\r\n" + names[i] + "\r\n1\r\n38400\r\n60\r\nM\r\n";
        ASSERT_TRUE(caller.WaitFor(drop, 5s)) << caller.data;
        const std::size_t at = caller.data.find(drop) + drop.size();
        const auto deadline = Clock::now() + 5s;
        while (caller.data.find("\r\n", at) == std::string::npos && Clock::now() < deadline) {
            caller.ReadFor(50ms);
        }
        nodesSeen.insert(caller.data.substr(at, caller.data.find("\r\n", at) - at));
    }
    EXPECT_EQ(nodesSeen, (std::set<std::string>{"1", "2", "3"}));
    // Each door hears its own caller.
    for (std::size_t i = 0; i < names.size(); ++i) {
        callers[i]->Type("ping " + names[i] + "\r\n");
        EXPECT_TRUE(callers[i]->WaitFor("ping " + names[i] + "\r", 5s)) << callers[i]->data;
    }
    for (auto& caller : callers) caller->HangUp();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string end = WaitLog("end node=", 5s);
        EXPECT_NE(end.find("how=hang-up"), std::string::npos) << end;
        EXPECT_NE(end.find(" peer=127.0.0.1:"), std::string::npos) << end;
        EXPECT_NE(end.find(" in="), std::string::npos) << end;
        EXPECT_NE(end.find(" duration="), std::string::npos) << end;
    }
    for (const std::string& name : names) {
        const bool logged = std::any_of(log_.begin(), log_.end(), [&](const std::string& line) {
            return line.find("end node=") != std::string::npos &&
                   line.find("name=\"" + name + "\"") != std::string::npos;
        });
        EXPECT_TRUE(logged) << name;
    }
}

TEST_F(ToolsTelnetd, BusyLineWhenNodesOrTheAddressAreFull) {
    StartServer(With(Plain, {"--nodes", "2", "--per-address", "1"}));
    auto first = CallIn("127.0.0.1");
    TelnetClient sameAddress;
    ASSERT_TRUE(sameAddress.Connect(port_, "127.0.0.1", "127.0.0.1"));
    EXPECT_TRUE(sameAddress.WaitClosed(5s));
    EXPECT_EQ(sameAddress.data, AddressBusyLine);
    EXPECT_NE(WaitLog("limit peer=127.0.0.1:", 5s), "");

    auto second = CallIn("127.0.0.2");
    TelnetClient third;
    ASSERT_TRUE(third.Connect(port_, "127.0.0.1", "127.0.0.3"));
    EXPECT_TRUE(third.WaitClosed(5s));
    EXPECT_EQ(third.data, BusyLine);
    EXPECT_NE(WaitLog("refused peer=127.0.0.3:", 5s), "");

    // A node freed is a node for the next caller.
    first->HangUp();
    EXPECT_NE(WaitLog("end node=1", 5s), "");
    auto again = CallIn("127.0.0.3");
    EXPECT_NE(again->data.find("\r\n1\r\n"), std::string::npos) << again->data;
}

// --per-network: the addresses of one network are one address to --per-address.
TEST_F(ToolsTelnetd, AddressesOfOneNetworkCountAsOneAddress) {
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{}, true},
        {{"--per-network", "24,64"}, false},
        {{"--per-network", "30,64"}, true},  // 127.0.0.0/30 and 127.0.0.4/30
    };
    for (const auto& [options, servedToo] : cases) {
        SCOPED_TRACE(::testing::PrintToString(options));
        log_.clear();
        StartServer(With(With(Plain, {"--per-address", "1"}), options));
        auto first = CallIn("127.0.0.3");
        TelnetClient second;
        ASSERT_TRUE(second.Connect(port_, "127.0.0.1", "127.0.0.4"));
        if (servedToo) {
            EXPECT_TRUE(second.WaitFor("Guest\r\n1\r\n38400\r\n60\r\nM\r\n2\r\n", 5s))
                << second.data;
        } else {
            EXPECT_TRUE(second.WaitClosed(5s));
            EXPECT_EQ(second.data, AddressBusyLine);
            EXPECT_NE(WaitLog("limit peer=127.0.0.4:", 5s).find("1 call from 127.0.0.0/24"),
                      std::string::npos);
            // Another network is another address.
            Served(2, "127.0.1.9");
        }
        server_.reset();
    }
}

// One IPv6 caller is commonly given a /64: two of its addresses are one address to the limit.
// Loopback with two addresses of one /64 needs a network namespace of its own, so root.
TEST_F(ToolsTelnetd, TwoAddressesOfOneIpv6NetworkAreOneAddress) {
    if (geteuid() != 0 || !MayUnshare(CLONE_NEWNET)) {
        GTEST_SKIP() << "needs root, and a system that lets it make a network namespace: gives "
                        "loopback two IPv6 addresses in a namespace of its own";
    }
    // The namespace is this thread's, and the gateway's it starts.
    std::thread inNamespace([&] {
        ASSERT_TRUE(OwnLoopbackWith({"fd00:db8:0:1::a", "fd00:db8:0:1::b", "fd00:db8:0:2::c"}));
        StartServer(With(Plain, {"--listen", "[fd00:db8:0:1::a]", "--per-address", "1"}));
        const auto call = [&](const char* from) {
            auto caller = std::make_unique<TelnetClient>();
            const int fd = ConnectV6(port_, "fd00:db8:0:1::a", from);
            EXPECT_GE(fd, 0) << from;
            caller->Adopt(fd);
            return caller;
        };
        auto first = call("fd00:db8:0:1::a");
        EXPECT_TRUE(first->WaitFor("Guest\r\n1\r\n38400\r\n60\r\nM\r\n1\r\n", 5s)) << first->data;
        auto second = call("fd00:db8:0:1::b");
        EXPECT_TRUE(second->WaitClosed(5s));
        EXPECT_EQ(second->data, AddressBusyLine);
        EXPECT_NE(WaitLog("limit peer=[fd00:db8:0:1::b]:", 5s).find("fd00:db8:0:1::/64"),
                  std::string::npos);
        auto otherNetwork = call("fd00:db8:0:2::c");
        EXPECT_TRUE(otherNetwork->WaitFor("Guest\r\n1\r\n38400\r\n60\r\nM\r\n2\r\n", 5s))
            << otherNetwork->data;
        server_.reset();
    });
    inNamespace.join();
}

TEST_F(ToolsTelnetd, AnIpv6AddressIsListenedOn) {
    const int probe = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    const bool v6 =
        probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
    if (probe >= 0) close(probe);
    if (!v6) GTEST_SKIP() << "no IPv6 loopback here";
    StartServer(With(Plain, {"--listen", "[::1]"}));
    TelnetClient client;
    ASSERT_TRUE(client.Connect(port_, "::1"));
    EXPECT_TRUE(client.WaitFor("Guest\r\n1\r\n", 5s)) << client.data;
    EXPECT_NE(WaitLog("call node=1 peer=[::1]:", 5s), "");
}

TEST_F(ToolsTelnetd, TerminalTypeDecidesBetweenUtf8AndCp437) {
    const fs::path examples = MERVANO_EXAMPLES_DIR;
    ASSERT_TRUE(fs::exists(examples / "MERVANO.CNF"));
    StartServer({"--ansi", "yes", "--charset", "auto", "--nodes", "2", "--per-address", "2"},
                MERVANO_DOOR_PATH, examples);
    TelnetClient xterm("xterm-256color", 80, 25);
    TelnetClient bbs("ansi-bbs");
    ASSERT_TRUE(xterm.Connect(port_));
    ASSERT_TRUE(bbs.Connect(port_));
    const std::string banner = "Mervano Registry Version 2.0";
    ASSERT_TRUE(xterm.WaitFor(banner, 10s)) << xterm.data;
    ASSERT_TRUE(bbs.WaitFor(banner, 10s)) << bbs.data;
    xterm.ReadFor(500ms);
    bbs.ReadFor(500ms);

    // The same banner box: as UTF-8 for the one, as code page 437 bytes for the other.
    EXPECT_NE(xterm.data.find("\xE2\x95\x90\xE2\x95\x90"), std::string::npos);  // U+2550 twice
    EXPECT_EQ(xterm.data.find('\xCD'), std::string::npos);
    EXPECT_NE(bbs.data.find("\xCD\xCD"), std::string::npos);
    EXPECT_EQ(bbs.data.find("\xE2\x95"), std::string::npos);

    // Both terminals show the same screen: xterm reads UTF-8, a BBS terminal draws code
    // page 437 itself (here: the same table turned into what it draws).
    e2e::TerminalView utf8Screen(25, 80);
    utf8Screen.Feed(xterm.data);
    std::string drawn;
    for (const char c : bbs.data) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            drawn.push_back(c);
        } else {
            base::AppendCp437AsUtf8(drawn, byte);
        }
    }
    e2e::TerminalView cp437Screen(25, 80);
    cp437Screen.Feed(drawn);
    const std::string screen = utf8Screen.AllRows();
    EXPECT_NE(screen.find(banner), std::string::npos) << screen;
    EXPECT_NE(screen.find("\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90"), std::string::npos) << screen;
    EXPECT_EQ(screen, cp437Screen.AllRows());

    EXPECT_TRUE(Logged("term=xterm-256color size=80x25 charset=utf8 by=type ansi=yes"));
    EXPECT_TRUE(Logged("term=ansi-bbs charset=cp437 by=type ansi=yes"));
}

TEST_F(ToolsTelnetd, NetcatsBareLineFeedIsEnter) {
    StartServer(With(Plain, {"--ask-name"}));
    TelnetClient netcat;
    netcat.answers = false;
    ASSERT_TRUE(netcat.Connect(port_));
    ASSERT_TRUE(netcat.WaitFor("Your name: ", 5s));
    netcat.SendRaw("Zed\n");
    ASSERT_TRUE(netcat.WaitFor("Zed\r\n1\r\n38400\r\n60\r\nM\r\n", 5s)) << netcat.data;
    netcat.SendRaw(std::string("a\nb\r\nc\r\0d\n", 10));
    EXPECT_TRUE(netcat.WaitFor("a\rb\rc\rd\r", 5s)) << netcat.data;
}

TEST_F(ToolsTelnetd, AnsiIsDetectedByTheCursorPositionReport) {
    StartServer({"--ansi", "detect", "--charset", "cp437"});
    for (const bool answers : {true, false}) {
        TelnetClient client;
        ASSERT_TRUE(client.Connect(port_));
        ASSERT_TRUE(client.WaitFor("\x1b[6n", 5s)) << client.data;
        if (answers) client.SendRaw("\x1b[12;40R");
        ASSERT_TRUE(client.WaitFor("\r\n38400\r\n60\r\n", 5s)) << client.data;
        client.ReadFor(200ms);
        EXPECT_NE(client.data.find(answers ? "\r\n60\r\nGR\r\n" : "\r\n60\r\nM\r\n"),
                  std::string::npos)
            << client.data;
        client.HangUp();
        EXPECT_NE(WaitLog("end node=", 5s), "");
    }
}

TEST_F(ToolsTelnetd, InetdServesTheConnectionOnStandardInput) {
    TelnetClient client;
    ASSERT_NO_FATAL_FAILURE(StartInetd(client, showDrop_));
    ASSERT_TRUE(client.WaitFor("Guest\r\n1\r\n38400\r\n60\r\nM\r\n1\r\n", 5s)) << client.data;
    client.Type("hello\r\n");
    EXPECT_TRUE(client.WaitFor("hello\r", 5s)) << client.data;
    client.HangUp();
    EXPECT_NE(WaitLog("how=hang-up", 5s), "");
    EXPECT_EQ(server_->Wait(10s), 0);
}

// The caller's program keeps the connection open after the door has ended: inetd's gateway
// ends all the same once what the door sent is handed on, and the caller has all of it.
TEST_F(ToolsTelnetd, InetdEndsWithItsDoorThoughTheCallerStays) {
    const fs::path quits = dir_.Path() / "quits";
    WriteScript(quits, "cat DOOR.SYS\necho bye\n");
    TelnetClient client;
    ASSERT_NO_FATAL_FAILURE(StartInetd(client, quits));
    ASSERT_TRUE(client.WaitFor("M\r\n1\r\nbye\n", 5s)) << client.data;
    // Within a second of its door, in the normal way; the bound is for a loaded machine, and
    // well below the linger of ten seconds it waited before.
    EXPECT_EQ(server_->Wait(4s), 0);
    EXPECT_TRUE(client.WaitClosed(2s));
    EXPECT_TRUE(client.data.ends_with("bye\n")) << client.data;
}

TEST_F(ToolsTelnetd, SigtermSaysGoodbyeAndEndsEveryDoorThroughItsExit) {
    const fs::path examples = MERVANO_EXAMPLES_DIR;
    StartServer({"--ansi", "yes", "--charset", "cp437"}, MERVANO_DOOR_PATH, examples);
    TelnetClient one;
    TelnetClient two;
    for (TelnetClient* client : {&one, &two}) {
        ASSERT_TRUE(client->Connect(port_));
        ASSERT_TRUE(client->WaitFor("Mervano Registry Version 2.0", 10s)) << client->data;
    }
    kill(server_->Pid(), SIGTERM);
    for (TelnetClient* client : {&one, &two}) {
        EXPECT_TRUE(client->WaitClosed(10s));
        EXPECT_NE(client->data.find(Goodbye), std::string::npos);
        EXPECT_TRUE(client->data.ends_with(Goodbye));
    }
    EXPECT_EQ(server_->Wait(15s), 0);
    for (int i = 0; i < 2; ++i) {
        const std::string end = WaitLog("end node=", 1s);
        // Status 0: the door ended through its own exit, not killed.
        EXPECT_NE(end.find("how=shutdown door=0"), std::string::npos) << end;
    }
}

TEST_F(ToolsTelnetd, AHangUpDropsTheKeysTheDoorHasNotTaken) {
    // A door busy elsewhere while its caller floods it with keys, then hangs up. The flood
    // waits in the caller's own socket, behind its FIN: the gateway learns of the hang-up
    // when the door next writes (the caller's system answers with a reset). What the door
    // finds on its line afterwards is only what its line holds, not the flood.
    const fs::path count = dir_.Path() / "count";
    const fs::path slowDoor = dir_.Path() / "slow-door";
    WriteScript(slowDoor,
                "trap '' HUP\ncat DOOR.SYS\nsleep 3\necho awake\nsleep 1\n"
                "exec wc -c > " +
                    count.string() + "\n");
    StartServer(Plain, slowDoor.string());
    TelnetClient client;
    ASSERT_TRUE(client.Connect(port_));
    ASSERT_TRUE(client.WaitFor("Guest\r\n", 5s));
    const std::size_t flooded = Flood(client.Socket(), std::string(4096, 'k'), 1500ms);
    client.HangUp();
    const std::string end = WaitLog("end node=1", 10s);
    EXPECT_NE(end.find("how=hang-up door=0"), std::string::npos) << end;
    const long reached = std::stol(ReadFile(count));
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, 64 * 1024) << "of " << flooded << " flooded; " << end;
}

TEST_F(ToolsTelnetd, TheDoorHasItsLineAndNothingElseOfTheGateways) {
    const fs::path listFds = dir_.Path() / "list-fds";
    WriteScript(listFds, "echo fds: $(ls /proc/self/fd)\nexec cat\n");
    StartServer(With(Plain, {"--nodes", "3", "--per-address", "3"}), listFds.string());
    TelnetClient first;
    TelnetClient second;
    ASSERT_TRUE(first.Connect(port_));
    ASSERT_TRUE(first.WaitFor("fds: ", 5s));
    ASSERT_TRUE(second.Connect(port_));
    // Standard input/output (the line), standard error, and the one ls opens to list them.
    EXPECT_TRUE(second.WaitFor("fds: 0 1 2 3\n", 5s)) << second.data;
}

// A door that cannot be run (its interpreter is missing, say): the sysop's line says so and
// why, rather than a door that ended with 127.
TEST_F(ToolsTelnetd, ADoorThatCannotBeRunIsLoggedWithTheCause) {
    const fs::path broken = dir_.Path() / "broken-door";
    WriteFile(broken, "#!/nonexistent/shell\n");
    fs::permissions(broken, fs::perms::owner_all);
    StartServer(Plain, broken.string());
    TelnetClient client;
    ASSERT_TRUE(client.Connect(port_));
    EXPECT_NE(WaitLog("node 1: the door cannot start: cannot run " + broken.string() +
                          ": No such file or directory",
                      5s),
              "");
    EXPECT_TRUE(client.WaitClosed(5s));
    EXPECT_EQ(client.data, tools::DoorUnavailableLine);
    EXPECT_NE(WaitLog("how=door-ended", 5s), "");
}

TEST_F(ToolsTelnetd, SighupReopensTheLogFile) {
    const fs::path logFile = dir_.Path() / "gateway.log";
    std::vector<std::string> args = {
        MERVANO_TELNETD_PATH, "--port",           "0",     "--node-dir",     nodes_.string(),
        "--door-binary",      showDrop_.string(), "--log", logFile.string(), door_.string()};
    args.insert(args.end() - 1, Plain.begin(), Plain.end());
    server_ = std::make_unique<Child>(args);
    const auto deadline = Clock::now() + 5s;
    while (ReadFile(logFile).find("listening on") == std::string::npos && Clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    const std::string first = ReadFile(logFile);
    ASSERT_NE(first.find(" port "), std::string::npos) << first;
    port_ = static_cast<std::uint16_t>(std::stoi(first.substr(first.rfind(" port ") + 6)));
    // Rotated away, then SIGHUP: the next lines go to a new file of the same name.
    fs::rename(logFile, dir_.Path() / "gateway.log.1");
    kill(server_->Pid(), SIGHUP);
    const auto reopenedBy = Clock::now() + 5s;
    while (ReadFile(logFile).find("log reopened") == std::string::npos &&
           Clock::now() < reopenedBy) {
        std::this_thread::sleep_for(20ms);
    }
    TelnetClient client;
    ASSERT_TRUE(client.Connect(port_));
    ASSERT_TRUE(client.WaitFor("Guest\r\n", 5s));
    const auto logged = Clock::now() + 5s;
    while (ReadFile(logFile).find("call node=1") == std::string::npos && Clock::now() < logged) {
        std::this_thread::sleep_for(20ms);
    }
    const std::string reopened = ReadFile(logFile);
    EXPECT_NE(reopened.find("log reopened"), std::string::npos) << reopened;
    EXPECT_NE(reopened.find("call node=1 peer=127.0.0.1:"), std::string::npos) << reopened;
    EXPECT_EQ(ReadFile(dir_.Path() / "gateway.log.1").find("call node="), std::string::npos);
}

// A field of /proc/PID/status as its words ("Uid:" gives real, effective, saved, file).
std::vector<std::string> StatusWords(pid_t pid, const std::string& field) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream words(line.substr(field.size() + 1));
        return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    }
    return {};
}

// Under --user the gateway and its doors are that user, the doors with that user's HOME,
// LOGNAME and USER and a plain PATH; started as root without it, the log says the doors run
// as root and what to do.
TEST_F(ToolsTelnetd, UserDropsRootOnceThePortIsBoundAndRootIsNamedWithout) {
    if (geteuid() != 0)
        GTEST_SKIP() << "--user is tested only as root: only root may become another user";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user nobody to become";
    const std::string uid = std::to_string(nobody->pw_uid);
    const std::string gid = std::to_string(nobody->pw_gid);
    const std::string nobodysHome = nobody->pw_dir;
    // Its own groups, and none of root's.
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    ASSERT_GE(getgrouplist(nobody->pw_name, nobody->pw_gid, groups.data(), &count), 0);
    std::set<std::string> nobodysGroups;
    for (const gid_t group : std::span(groups).first(static_cast<std::size_t>(count))) {
        nobodysGroups.insert(std::to_string(group));
    }
    // The nodes are made by the user the gateway becomes.
    fs::create_directories(nodes_);
    fs::permissions(dir_.Path(), fs::perms::all);
    fs::permissions(nodes_, fs::perms::all);
    const fs::path showEnv = dir_.Path() / "show-env";
    WriteScript(showEnv,
                "cat DOOR.SYS\necho \"env: HOME=$HOME LOGNAME=$LOGNAME USER=$USER PATH=$PATH "
                "XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR-none}\"\nexec cat\n");
    fs::permissions(showEnv, fs::perms::all);
    const std::string warning =
        "running as root without --user: every caller's door runs as root too; give the doors "
        "a user of their own with --user NAME";

    StartServer(With(Plain, {"--user", "nobody"}), showEnv.string());
    auto caller = CallIn();
    EXPECT_NE(caller->data.find("Guest\r\n1\r\n"), std::string::npos) << caller->data;
    EXPECT_TRUE(caller->WaitFor("env: HOME=" + nobodysHome +
                                    " LOGNAME=nobody USER=nobody "
                                    "PATH=/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR=none\n",
                                5s))
        << caller->data;
    const std::string door = Children(server_->Pid());
    ASSERT_NE(door, "");
    for (const pid_t pid : {server_->Pid(), static_cast<pid_t>(std::stoi(door))}) {
        SCOPED_TRACE(pid == server_->Pid() ? "the gateway" : "the door");
        EXPECT_EQ(StatusWords(pid, "Uid"), std::vector<std::string>(4, uid));
        EXPECT_EQ(StatusWords(pid, "Gid"), std::vector<std::string>(4, gid));
        const std::vector<std::string> held = StatusWords(pid, "Groups");
        EXPECT_EQ(std::set<std::string>(held.begin(), held.end()), nobodysGroups)
            << "supplementary groups";
    }
    ASSERT_NE(WaitLog("door node=1", 5s), "");
    EXPECT_EQ(LoggedLines("running as root"), 0);
    caller->HangUp();
    server_.reset();

    log_.clear();
    StartServer(Plain, showEnv.string());
    EXPECT_TRUE(Logged(warning));
}

// Callers as an attacker would be. For each: what it does, what must follow; and in every
// case another caller is still served and the gateway's memory stays bounded.
TEST_F(ToolsTelnetd, HostileCallersAreBounded) {
    std::string negotiation;
    for (int option = 0; option < 250; ++option) {
        negotiation += std::string("\xFF\xFD") + static_cast<char>(option);
    }
    const std::string subnegotiation =
        std::string("\xFF\xFA\x18") + std::string(100 * 1024, 'k') + "\xFF\xF0" + "ok\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::function<void(TelnetClient&)> act;
    };
    const std::vector<Case> cases = {
        {"IAC DO flood, never reading",
         {"--stall-limit", "2"},
         [&](TelnetClient& caller) {
             Flood(caller.Socket(), negotiation, 6s);
             EXPECT_NE(WaitLog("how=hang-up", 10s), "");
         }},
        {"keys, never reading",
         {"--stall-limit", "2"},
         [&](TelnetClient& caller) {
             Flood(caller.Socket(), std::string(4096, 'x'), 6s);
             EXPECT_NE(WaitLog("how=hang-up", 10s), "") << AllLogged();
         }},
        {"Enter at the name prompt, never reading",
         {"--ask-name", "--stall-limit", "2"},
         [&](TelnetClient& caller) {
             Flood(caller.Socket(), std::string(4096, '\r'), 6s);
             EXPECT_NE(WaitLog("how=hang-up", 10s), "") << AllLogged();
         }},
        {"100 KB subnegotiation",
         {},
         [&](TelnetClient& caller) {
             const std::size_t before = caller.data.size();
             caller.SendRaw(subnegotiation);
             EXPECT_TRUE(caller.WaitFor("ok\r", 5s));
             caller.ReadFor(300ms);
             EXPECT_EQ(caller.data.substr(before), "ok\r");
         }},
        {"slowloris at the name prompt",
         {"--ask-name", "--login-limit", "2"},
         [&](TelnetClient& caller) {
             for (int i = 0; i < 20 && !caller.closed; ++i) {
                 caller.SendRaw("a");
                 caller.ReadFor(300ms);
             }
             EXPECT_TRUE(caller.closed);
             EXPECT_NE(WaitLog("how=limit", 5s), "");
         }},
        {"connect-and-close storm",
         {},
         [&](TelnetClient&) {
             const int descriptors = OpenDescriptors(server_->Pid());
             for (int i = 0; i < 300; ++i) {
                 TelnetClient passer;
                 ASSERT_TRUE(passer.Connect(port_, "127.0.0.1", "127.0.0.5"));
             }
             // The storm is over once the gateway has taken every connection from the
             // kernel's queue and the calls it admitted have ended: until then the count can
             // be back where it was between two passers.
             const auto deadline = Clock::now() + 20s;
             while (Clock::now() < deadline && (WaitingToBeAccepted(port_) != 0 ||
                                                OpenDescriptors(server_->Pid()) > descriptors)) {
                 std::this_thread::sleep_for(20ms);
             }
             EXPECT_EQ(WaitingToBeAccepted(port_), 0) << "connections the gateway never took";
             std::string open;
             for (const auto& entry :
                  fs::directory_iterator("/proc/" + std::to_string(server_->Pid()) + "/fd")) {
                 std::error_code e;
                 open += fs::read_symlink(entry.path(), e).string() + " ";
             }
             EXPECT_EQ(OpenDescriptors(server_->Pid()), descriptors)
                 << open << " children " << Children(server_->Pid()) << AllLogged();
             // The passers' doors are all gone again: only the attacker's runs.
             const auto doors = [&] {
                 std::istringstream list(Children(server_->Pid()));
                 return std::distance(std::istream_iterator<std::string>(list),
                                      std::istream_iterator<std::string>());
             };
             for (int i = 0; i < 100 && doors() > 1; ++i) std::this_thread::sleep_for(50ms);
             EXPECT_EQ(doors(), 1);
         }},
    };
    for (const Case& hostile : cases) {
        SCOPED_TRACE(hostile.what);
        log_.clear();
        const bool askName = std::find(hostile.options.begin(), hostile.options.end(),
                                       "--ask-name") != hostile.options.end();
        StartServer(With(With(Plain, {"--nodes", "4", "--per-address", "4"}), hostile.options));
        TelnetClient attacker;
        // A never-reading caller whose window does not keep growing: it stalls for certain.
        attacker.receiveBuffer = 4096;
        ASSERT_TRUE(attacker.Connect(port_, "127.0.0.1", "127.0.0.7"));
        if (askName) {
            ASSERT_TRUE(attacker.WaitFor("Your name: ", 5s));
        } else {
            ASSERT_TRUE(attacker.WaitFor("\r\n38400\r\n60\r\nM\r\n1\r\n", 5s)) << attacker.data;
        }
        hostile.act(attacker);
        // Another caller is served (calling again, as a person would, while a storm's last
        // connections still hold the lines).
        std::unique_ptr<TelnetClient> good;
        for (int attempt = 0; attempt < 10; ++attempt) {
            good = std::make_unique<TelnetClient>();
            ASSERT_TRUE(good->Connect(port_, "127.0.0.1", "127.0.0.9"));
            if (!good->WaitFor(askName ? "Your name: " : "\r\n38400\r\n60\r\n", 5s) &&
                good->data == BusyLine) {
                std::this_thread::sleep_for(200ms);
                continue;
            }
            break;
        }
        if (askName) good->Type("Good Caller\r\n");
        ASSERT_TRUE(good->WaitFor("\r\n38400\r\n60\r\n", 5s)) << good->data;
        good->Type("still here\r\n");
        EXPECT_TRUE(good->WaitFor("still here\r", 5s));
        const long peakKb = ProcStatusKb(server_->Pid(), "VmHWM");
        EXPECT_GT(peakKb, 0);
        EXPECT_LT(peakKb, 64 * 1024) << "the gateway's peak memory, kB";
        good->HangUp();
        attacker.HangUp();
        for (int i = 0; i < 100 && !Children(server_->Pid()).empty(); ++i) {
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(Children(server_->Pid()), "") << "doors left running";
        server_.reset();
    }
}

// What a local user who can write the node directory, or a door, can do around the nodes. A
// node that cannot take a door is passed over for the next; a door's session goes with the
// call; a caller cannot hold a node past the door's end.
TEST_F(ToolsTelnetd, HostileNodesAndDoorsAreBounded) {
    const fs::path elsewhere = dir_.Path() / "elsewhere";
    // The session (the door's process id) of the one door running.
    const auto doorSession = [&] {
        std::istringstream doors(Children(server_->Pid()));
        pid_t door = -1;
        doors >> door;
        EXPECT_GT(door, 0);
        EXPECT_TRUE((doors >> std::ws).eof()) << "more than one door";
        return door;
    };
    // A caller from 127.0.0.7 on node 1, its drop file shown.
    const auto inTheDoor = [&](TelnetClient& caller) {
        return caller.Connect(port_, "127.0.0.1", "127.0.0.7") && caller.WaitFor("M\r\n1\r\n", 5s);
    };
    const auto sessionGone = [&](pid_t session) {
        for (int i = 0; i < 100 && !SessionMembers(session).empty(); ++i) {
            std::this_thread::sleep_for(50ms);
        }
        return SessionMembers(session).empty();
    };
    RunNodeRows({
        {"node1 a file",
         Plain,
         {},
         [&] {
             fs::create_directories(nodes_);
             WriteFile(nodes_ / "node1", "not a directory");
         },
         [&] {
             auto first = Served(2);
             auto second = Served(3);
             ASSERT_NE(WaitLog("door node=3", 5s), "");
             // Once, not for every caller.
             EXPECT_EQ(LoggedLines("node 1 skipped: node directory " + (nodes_ / "node1").string() +
                                   " is not a directory"),
                       1)
                 << AllLogged();
             EXPECT_EQ(ReadFile(nodes_ / "node1"), "not a directory");
         }},
        {"node1 a link to a directory elsewhere",
         Plain,
         {},
         [&] {
             fs::create_directories(nodes_);
             fs::create_directories(elsewhere);
             fs::create_directory_symlink(elsewhere, nodes_ / "node1");
         },
         [&] {
             auto caller = Served(2);
             EXPECT_TRUE(Logged("node 1 skipped: node directory " + (nodes_ / "node1").string() +
                                " is a symbolic link"));
             EXPECT_TRUE(fs::is_empty(elsewhere)) << "written through the link";
         }},
        {"a caller who never closes after the door's end",
         With(Plain, {"--nodes", "1"}),
         "cat DOOR.SYS\nexec head -c 11\n",
         {},
         [&] {
             TelnetClient stays;
             ASSERT_TRUE(inTheDoor(stays));
             stays.Type("still here\r\n");
             EXPECT_TRUE(stays.WaitFor("still here\r", 5s)) << stays.data;
             EXPECT_NE(WaitLog("end node=1", 5s).find("how=quit"), std::string::npos);
             // The one node is the next caller's while the first is still connected.
             auto next = Served(1);
         }},
        {"a door's child that ignores SIGHUP, and a hang-up",
         Plain,
         "cat DOOR.SYS\n(trap '' HUP; exec sleep 600) </dev/null >/dev/null 2>&1 &\nexec cat\n",
         {},
         [&] {
             TelnetClient caller;
             ASSERT_TRUE(inTheDoor(caller));
             const pid_t session = doorSession();
             caller.HangUp();
             EXPECT_NE(WaitLog("end node=1", 5s), "");
             EXPECT_TRUE(sessionGone(session)) << "left of the door: " << SessionMembers(session);
             auto next = Served(1);
         }},
        {"a door and its child that ignore SIGTERM, and a shutdown",
         Plain,
         "trap '' HUP TERM\ncat DOOR.SYS\nsleep 600 </dev/null >/dev/null 2>&1 &\nexec cat\n",
         {},
         [&] {
             TelnetClient caller;
             ASSERT_TRUE(inTheDoor(caller));
             const pid_t session = doorSession();
             Served(2);
             kill(server_->Pid(), SIGTERM);
             // SIGTERM to the whole session, which ignores it; the door ends as its line
             // closes, and what it left of its session goes with it.
             EXPECT_EQ(server_->Wait(15s), 0);
             EXPECT_TRUE(caller.WaitFor(Goodbye, 1s));
             EXPECT_TRUE(sessionGone(session)) << "left of the door: " << SessionMembers(session);
         }},
    });
}

// The same for what takes root to make: a node directory the gateway's --user cannot write,
// and node directories on a full disk or one without inodes.
TEST_F(ToolsTelnetd, HostileNodeDirectoriesThatTakeRootToMakeAreBounded) {
    if (geteuid() != 0 || !MayUnshare(CLONE_NEWNS)) {
        GTEST_SKIP() << "needs root, and a system that lets it mount: runs the gateway as nobody "
                        "and mounts small tmpfs disks";
    }
    // A tmpfs at `at`, as the row's to fill.
    const auto mountAt = [&](const fs::path& at, const std::string& options) {
        mounts_.push_back(std::make_unique<Tmpfs>(at, options));
        return mounts_.back()->Mounted();
    };
    const fs::path fill = nodes_ / "fill";
    RunNodeRows({
        {"node1 not writable for --user",
         With(Plain, {"--user", "nobody"}),
         {},
         [&] {
             fs::create_directories(nodes_ / "node1");
             fs::permissions(dir_.Path(), fs::perms::all);
             fs::permissions(nodes_, fs::perms::all);
         },
         [&] {
             auto caller = Served(2);
             EXPECT_TRUE(Logged("node 1 skipped: cannot write in node directory " +
                                (nodes_ / "node1").string() + ": Permission denied"));
         }},
        {"node1 on a full disk",
         Plain,
         {},
         [&] {
             ASSERT_TRUE(mountAt(nodes_ / "node1", "size=4k"));
             ASSERT_TRUE(FillUp(nodes_ / "node1" / "fill"));
         },
         [&] {
             auto caller = Served(2);
             EXPECT_TRUE(Logged("node 1 skipped: cannot write in node directory " +
                                (nodes_ / "node1").string() + ": No space left on device"));
         }},
        {"node1 on a disk without inodes",
         Plain,
         {},
         [&] { ASSERT_TRUE(mountAt(nodes_ / "node1", "nr_inodes=1")); },
         [&] {
             auto caller = Served(2);
             EXPECT_TRUE(Logged("node 1 skipped: cannot write in node directory " +
                                (nodes_ / "node1").string() + ": No space left on device"));
         }},
        {"every node on a full disk, then room again",
         With(Plain, {"--nodes", "2"}),
         {},
         [&] {
             ASSERT_TRUE(mountAt(nodes_, "size=64k"));
             ASSERT_TRUE(FillUp(fill));
         },
         [&] {
             // Not busy lines: the door cannot be had, as a board's launcher would say.
             TelnetClient caller;
             ASSERT_TRUE(caller.Connect(port_, "127.0.0.1", "127.0.0.7"));
             EXPECT_TRUE(caller.WaitClosed(5s));
             EXPECT_EQ(caller.data, tools::DoorUnavailableLine);
             EXPECT_NE(WaitLog("refused peer=127.0.0.7:", 5s)
                           .find("no node can take the door; node 1: cannot write in node "
                                 "directory " +
                                 (nodes_ / "node1").string() + ": No space left on device"),
                       std::string::npos);
             fs::remove(fill);
             auto next = Served(1);
         }},
    });
}

// A caller who reads nothing holds the door back: the gateway stops reading the door's
// output while the caller's side is full, so the door waits in its writes and the gateway's
// memory stays small, however much the door has to send.
TEST_F(ToolsTelnetd, ADoorFloodingACallerWhoDoesNotReadIsHeldBack) {
    const fs::path flood = dir_.Path() / "flood";
    WriteScript(flood, "cat DOOR.SYS\nexec dd if=/dev/zero bs=65536 count=8192 2>/dev/null\n");
    StartServer(With(Plain, {"--stall-limit", "60"}), flood.string());
    TelnetClient caller;
    caller.receiveBuffer = 4096;
    ASSERT_TRUE(caller.Connect(port_, "127.0.0.1"));
    ASSERT_TRUE(caller.WaitFor("\r\n38400\r\n60\r\n", 5s)) << caller.data;
    std::this_thread::sleep_for(1500ms);
    const std::string door = Children(server_->Pid());
    ASSERT_NE(door, "") << "the door has ended: it was not held back";
    long written = -1;
    std::ifstream io("/proc/" + std::to_string(std::stol(door)) + "/io");
    for (std::string line; std::getline(io, line);) {
        if (line.rfind("wchar:", 0) == 0) written = std::stol(line.substr(6));
    }
    // The kernel's socket buffers and the gateway's bounded queues, and no more.
    EXPECT_GE(written, 0);
    EXPECT_LT(written, 8L * 1024 * 1024) << "bytes the door got to write";
    EXPECT_LT(ProcStatusKb(server_->Pid(), "VmHWM"), 64 * 1024) << "the gateway's peak memory, kB";
    caller.HangUp();
}

TEST_F(ToolsTelnetd, AWrongCommandLineSaysWhatIsWrong) {
    const Refusals cases = {
        {{"--nodes", "0", door_.string()}, "--nodes takes 1 to 999"},
        {{"--ansi", "maybe", door_.string()}, "--ansi takes yes, no or detect"},
        {{"--listen", "[::1", door_.string()}, "no closing ]"},
        {{"--log", "x", "--syslog", door_.string()}, "exclude each other"},
        {{"--bogus", door_.string()}, "unknown option --bogus"},
        {{"--web", "65536", door_.string()}, "--web takes PORT or ADDR:PORT"},
        {{"--web", "localhost", door_.string()}, "--web takes PORT or ADDR:PORT"},
        {{"--web", "::1:8080", door_.string()}, "--web takes PORT or ADDR:PORT"},
        {{"--web", "0", "--inetd", door_.string()}, "--web and --inetd exclude each other"},
        {{"--web-proxy", "proxy.example", door_.string()}, "not a numeric address"},
        {{"--door-binary", showDrop_.string(), (dir_.Path() / "missing").string()},
         "door directory"},
    };
    ExpectRefused(cases);
}

}  // namespace
}  // namespace toolstest
