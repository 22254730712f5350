// The gateway's SSH port end to end: the built mervano-telnetd on loopback, Debian's own
// clients (OpenSSH's ssh and sftp, PuTTY's plink) under a pseudo-terminal as a caller runs
// them, and libssh's client for callers that stop halfway or ask for what a door refuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "support/gateway_fixture.h"
#include "support/pty_program.h"
#include "support/ssh_client.h"
#include "support/tool_runs.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* Banner = "Mervano Registry Version 2.0";
constexpr const char* IntroPrompt = "Press ENTER To Continue -> ";
constexpr const char* MenuPrompt = "Listing Number or Press ENTER to continue -> ";
constexpr const char* ListingPause = "Press ENTER To Continue OR (Q) = QUIT -> ";

class SshGateway : public GatewayFixture {
  protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        // A door that shows its caller's name, then echoes what it is sent; for a caller
        // named flood, it sends far more than anyone reads instead.
        WriteScript(echoDoor_,
                    "head -n 1 DOOR.SYS\necho ready\n"
                    "if [ \"$(head -n 1 DOOR.SYS)\" = \"$(printf 'flood\\r')\" ]; then\n"
                    "  exec dd if=/dev/zero bs=65536 count=8192 2>/dev/null\nfi\nexec cat\n");
    }

    // The gateway with SSH on a port of its own; the sample directory and the real door
    // when `realDoor`.
    void StartServer(const std::vector<std::string>& options, bool realDoor = false) {
        const std::string line = StartGateway(
            With({"--ssh", "0", "--ssh-host-key", key_.string()}, options),
            realDoor ? MERVANO_DOOR_PATH : echoDoor_.string(),
            realDoor ? fs::path(MERVANO_EXAMPLES_DIR) : fs::path(), "SSH on 127.0.0.1 port ");
        ASSERT_NE(line, "") << AllLogged();
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(' ') + 1)));
        const std::string key = WaitLog("SSH host key 256 SHA256:", 5s);
        ASSERT_NE(key, "") << AllLogged();
        fingerprint_ = key.substr(key.find("SHA256:"));
        fingerprint_ = fingerprint_.substr(0, fingerprint_.find(' '));
    }

    // OpenSSH's client, as a caller types it, trusting the gateway's key on first sight.
    std::vector<std::string> Ssh(const std::vector<std::string>& more) const {
        std::vector<std::string> args = {
            "/usr/bin/ssh",
            "-p",
            std::to_string(port_),
            "-o",
            "StrictHostKeyChecking=no",
            "-o",
            "UserKnownHostsFile=" + (dir_.Path() / "known_hosts").string(),
            "-o",
            "BatchMode=yes",
            "-F",
            "/dev/null"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // PuTTY's, with the gateway's key given as the one to accept.
    std::vector<std::string> Plink(const std::vector<std::string>& more) const {
        std::vector<std::string> args = {"/usr/bin/plink",      "-batch",   "-P",
                                         std::to_string(port_), "-hostkey", fingerprint_};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    void ExpectNoDoorLeft() {
        EXPECT_EQ(ChildrenLeft(server_->Pid(), 5s), "") << "doors left running";
    }

    fs::path key_ = dir_.Path() / "ssh_host_ed25519_key";
    fs::path echoDoor_ = dir_.Path() / "echo-door";
    std::string fingerprint_;
};

const std::vector<std::string> Plain = {"--ansi", "no", "--charset", "cp437"};

// A caller's whole call in the door, as a person makes it with each client: the banner, a
// menu page, a listing, and quitting, which ends the client well.
TEST_F(SshGateway, OpenSshAndPlinkMakeAWholeCall) {
    StartServer({"--nodes", "2"}, true);
    struct Client {
        const char* name;
        std::vector<std::string> args;
        const char* term;  // as the door line of the log shows it
    };
    const std::vector<Client> clients = {
        {"ssh", Ssh({"ada@127.0.0.1"}),
         "term=xterm-256color size=80x25 charset=utf8 by=type ansi=yes"},
        {"plink", Plink({"ada@127.0.0.1"}), "term=xterm size=80x25 charset=utf8 by=type ansi=yes"},
    };
    for (const Client& client : clients) {
        SCOPED_TRACE(client.name);
        log_.clear();
        PtyProgram caller(client.args, {"TERM=xterm-256color"}, 25, 80);
        ASSERT_TRUE(caller.Started());
        // The gateway's question for ANSI, answered as a terminal emulator answers it.
        ASSERT_TRUE(caller.WaitFor("\x1b[6n", 10s)) << caller.output;
        caller.Type("\x1b[1;1R");
        ASSERT_TRUE(caller.WaitFor(Banner, 10s)) << caller.output;
        ASSERT_TRUE(caller.WaitFor(IntroPrompt, 10s)) << caller.output;
        // The banner's box in UTF-8, for the terminal the client runs in.
        EXPECT_NE(caller.output.find("\xE2\x95\x90\xE2\x95\x90"), std::string::npos);
        std::size_t seen = caller.output.size();
        caller.Type("\r");
        ASSERT_TRUE(caller.WaitFor(MenuPrompt, 10s, seen)) << caller.output.substr(seen);
        seen = caller.output.size();
        caller.Type("1\r");
        ASSERT_TRUE(caller.WaitFor("ANCHOR DINER", 10s, seen)) << caller.output.substr(seen);
        ASSERT_TRUE(caller.WaitFor(ListingPause, 10s, seen)) << caller.output.substr(seen);
        seen = caller.output.size();
        caller.Type("q");
        ASSERT_TRUE(caller.WaitFor(MenuPrompt, 10s, seen)) << caller.output.substr(seen);
        caller.Type("q\r");
        EXPECT_EQ(caller.Wait(15s), 0) << caller.output.substr(seen);
        ASSERT_TRUE(Logged(" end node=")) << AllLogged();
        const std::string end = *std::find_if(log_.rbegin(), log_.rend(), [](const auto& line) {
            return line.find(" end node=") != std::string::npos;
        });
        EXPECT_NE(end.find(std::string("via=ssh ") + client.term), std::string::npos) << end;
        EXPECT_NE(end.find("how=quit door=0"), std::string::npos) << end;
        EXPECT_NE(end.find("name=\"ada\""), std::string::npos) << end;
    }
    ExpectNoDoorLeft();
}

// What a door has no use for is refused, whichever client asks; nothing reaches a door.
TEST_F(SshGateway, ExecSftpAndForwardingAreRefused) {
    StartServer(Plain);
    std::uint16_t freePort = 0;
    const int held = ListenOnLoopback(freePort);
    close(held);
    const std::string local = "127.0.0.1:" + std::to_string(freePort) + ":127.0.0.1:22";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;  // on the client's standard error
    };
    const std::vector<Case> cases = {
        {"ssh exec", Ssh({"ada@127.0.0.1", "id"}), "exec request failed"},
        {"sftp",
         {"/usr/bin/sftp", "-P", std::to_string(port_), "-F", "/dev/null", "-o", "BatchMode=yes",
          "-o", "StrictHostKeyChecking=no", "-o",
          "UserKnownHostsFile=" + (dir_.Path() / "known_hosts").string(), "ada@127.0.0.1"},
         "subsystem request failed"},
        {"ssh -R",
         Ssh({"-N", "-o", "ExitOnForwardFailure=yes", "-R", "127.0.0.1:0:127.0.0.1:22",
              "ada@127.0.0.1"}),
         "remote port forwarding failed"},
        {"plink exec", Plink({"ada@127.0.0.1", "id"}), "refused"},
        {"plink -s sftp", Plink({"-s", "ada@127.0.0.1", "sftp"}), "refused"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        const RunResult result = RunTool(one.args, -1, 15s);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.err.find(one.says), std::string::npos) << result.err;
        EXPECT_NE(WaitLog("dropped peer=127.0.0.1:", 5s).find("refused"), std::string::npos)
            << AllLogged();
    }
    // -L: the forward is asked for when its port is used, and refused then.
    PtyProgram forwarder(Ssh({"-N", "-L", local, "ada@127.0.0.1"}), {});
    int tries = 0;
    int through = -1;
    while (through < 0 && ++tries < 100) {
        through = ConnectTcp(freePort);
        if (through < 0) std::this_thread::sleep_for(50ms);
    }
    ASSERT_GE(through, 0);
    char byte = 0;
    EXPECT_EQ(read(through, &byte, 1), 0) << "the forward was closed at once";
    close(through);
    EXPECT_TRUE(forwarder.WaitFor("administratively prohibited", 5s)) << forwarder.output;
    EXPECT_EQ(Children(server_->Pid()), "");
    EXPECT_FALSE(InLog("call node="));
}

TEST_F(SshGateway, TheHostKeyIsMadeOnceAndItsFingerprintShown) {
    StartServer(Plain);
    struct stat status {};
    ASSERT_EQ(stat(key_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_TRUE(Logged("SSH host key made: " + key_.string()));
    // The fingerprint as ssh-keygen shows it, as the gateway prints it, as a client sees it.
    const RunResult keygen = RunTool({"/usr/bin/ssh-keygen", "-l", "-f", key_.string()});
    ASSERT_EQ(keygen.exitCode, 0) << keygen.err;
    EXPECT_EQ(keygen.out.substr(0, keygen.out.find(' ', 4)), "256 " + fingerprint_);
    const RunResult printed =
        RunTool({MERVANO_TELNETD_PATH, "--ssh-fingerprint", "--ssh-host-key", key_.string()});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(printed.out, "256 " + fingerprint_ + " " + key_.string() + " (ED25519)\n");
    SshClient client;
    ASSERT_TRUE(client.Connect(port_));
    EXPECT_EQ(client.ServerFingerprint(), fingerprint_);

    // The next start reads the same key.
    server_.reset();
    log_.clear();
    const std::string first = fingerprint_;
    StartServer(Plain);
    EXPECT_EQ(fingerprint_, first);
    EXPECT_FALSE(InLog("SSH host key made"));
}

TEST_F(SshGateway, ACallerIsACallerLikeAnyOther) {
    StartServer(With(Plain, {"--nodes", "1"}));
    SshClient first;
    ASSERT_TRUE(first.CallIn(port_, "Ada Lovelace"));
    ASSERT_TRUE(first.WaitFor("Ada Lovelace\r\nready\n", 5s)) << first.data;
    EXPECT_TRUE(Logged("call node=1 peer=127.0.0.1:"));
    first.Type("ping\r");
    EXPECT_TRUE(first.WaitFor("ping\r", 5s)) << first.data;

    // The one node is taken: the busy line, over SSH as over telnet.
    SshClient second;
    ASSERT_TRUE(second.CallIn(port_));
    EXPECT_TRUE(second.WaitClosed(5s));
    EXPECT_EQ(second.data, BusyLine);
    EXPECT_NE(WaitLog("refused peer=127.0.0.1:"), "");

    // SIGTERM: the goodbye, the door ended through its own exit, the gateway gone.
    kill(server_->Pid(), SIGTERM);
    EXPECT_TRUE(first.WaitClosed(10s));
    EXPECT_TRUE(first.data.ends_with(Goodbye)) << first.data;
    EXPECT_EQ(server_->Wait(15s), 0);
    const std::string end = WaitLog("end node=1", 1s);
    EXPECT_NE(end.find("how=shutdown"), std::string::npos) << end;
    EXPECT_NE(end.find("name=\"Ada Lovelace\""), std::string::npos) << end;
}

// The limit on one network's calls is the core's, so SSH callers have it as telnet's do: two
// addresses of one /24 with --per-network 24,64 are one address. So they are to the logins
// under way before a shell: one network cannot take every login there is.
TEST_F(SshGateway, OneNetworksCallsAreLimitedAsOverTelnet) {
    StartServer(With(Plain, {"--per-address", "1", "--per-network", "24,64"}));
    SshClient first;
    ASSERT_TRUE(first.CallIn(port_, "ada", "127.0.0.2"));
    ASSERT_TRUE(first.WaitFor("ready\n", 5s)) << first.data;
    SshClient second;
    ASSERT_TRUE(second.CallIn(port_, "bob", "127.0.0.3"));
    EXPECT_TRUE(second.WaitClosed(5s));
    EXPECT_EQ(second.data, AddressBusyLine);
    EXPECT_NE(WaitLog("limit peer=127.0.0.3:").find("from 127.0.0.0/24"), std::string::npos);

    // A key exchange left hanging from one address of the /24 holds its network's one login.
    const int stalled = ConnectTcp(port_, "127.0.0.1", "127.0.0.4");
    ASSERT_GE(stalled, 0);
    const std::string banner = "SSH-2.0-Stalled\r\n";
    ASSERT_EQ(write(stalled, banner.data(), banner.size()), static_cast<ssize_t>(banner.size()));
    char greeting[64];
    ASSERT_GT(read(stalled, greeting, sizeof greeting), 0) << "the gateway's banner";
    const int another = ConnectTcp(port_, "127.0.0.1", "127.0.0.5");
    ASSERT_GE(another, 0);
    EXPECT_NE(WaitLog("limit peer=127.0.0.5:").find("1 SSH login from 127.0.0.0/24 already"),
              std::string::npos)
        << AllLogged();
    char byte = 0;
    EXPECT_EQ(read(another, &byte, 1), 0) << "closed, and sent nothing";
    close(another);
    close(stalled);
    // Another network's caller is let in meanwhile.
    SshClient elsewhere;
    ASSERT_TRUE(elsewhere.CallIn(port_, "cy", "127.0.1.9"));
    EXPECT_TRUE(elsewhere.WaitFor("cy\r\nready\n", 5s)) << elsewhere.data;
}

TEST_F(SshGateway, TheUserNameIsTheCallersNameCleanedOrAskedFor) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"  Zoe Smith ", "Zoe Smith"},
        {"Zo\xC3\xAB", "Zo\x89"},  // UTF-8 on the wire, code page 437 in DOOR.SYS
        {"\x1b[31mEve\x07", "Eve"},
        {std::string(40, 'x'), std::string(30, 'x')},
        {"", "Guest"},
        {"\x1b[2J", "Guest"},
    };
    StartServer(Plain);
    for (const auto& [user, name] : names) {
        SCOPED_TRACE(user);
        SshClient caller;
        ASSERT_TRUE(caller.CallIn(port_, user.c_str()));
        EXPECT_TRUE(caller.WaitFor(name + "\r\nready\n", 5s)) << caller.data;
    }
    server_.reset();
    StartServer(With(Plain, {"--ask-name"}));
    SshClient asked;
    ASSERT_TRUE(asked.CallIn(port_, "ada"));
    ASSERT_TRUE(asked.WaitFor("Your name: ", 5s)) << asked.data;
    asked.Type("Bob\r");
    EXPECT_TRUE(asked.WaitFor("Bob\r\nready\n", 5s)) << asked.data;
}

TEST_F(SshGateway, AWrongCommandLineOrKeySaysWhatToDo) {
    const Refusals usage = {
        {{"--ssh", "65536", door_.string()}, "--ssh takes PORT or ADDR:PORT"},
        {{"--ssh", "localhost", door_.string()}, "--ssh takes PORT or ADDR:PORT"},
        {{"--ssh", "0", "--inetd", door_.string()}, "--ssh and --inetd exclude each other"},
        {{"--ssh", "0"}, "expected the door directory"},
    };
    ExpectRefused(usage);
    // Keys the gateway will not use, each refused at the start with what to do about it.
    const fs::path other = dir_.Path() / "elsewhere";
    ASSERT_EQ(
        RunTool({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", other.string()})
            .exitCode,
        0);
    ASSERT_EQ(RunTool({"/usr/bin/ssh-keygen", "-q", "-t", "ecdsa", "-N", "", "-f",
                       (dir_.Path() / "ecdsa").string()})
                  .exitCode,
              0);
    struct Case {
        const char* what;
        std::function<void()> lay;
        std::string says;
    };
    const std::vector<Case> keys = {
        {"a link to a good key", [&] { fs::create_symlink(other, key_); },
         "is a symbolic link, not a key file; give the key file itself"},
        {"a link to nothing (never followed)",
         [&] { fs::create_symlink(dir_.Path() / "nothing", key_); },
         "is a symbolic link, not a key file"},
        {"a directory", [&] { fs::create_directory(key_); }, "is a directory, not a key file"},
        {"a FIFO", [&] { mkfifo(key_.c_str(), 0600); }, "is a FIFO, not a key file"},
        {"readable by others",
         [&] {
             fs::copy_file(other, key_);
             chmod(key_.c_str(), 0644);
         },
         "is open to other users (mode 0644); chmod 600 " + key_.string()},
        {"not a key",
         [&] {
             WriteFile(key_, "hello\n");
             chmod(key_.c_str(), 0600);
         },
         "is no OpenSSH private key"},
        {"an ECDSA key", [&] { fs::copy_file(dir_.Path() / "ecdsa", key_); },
         "is an ecdsa-sha2-nistp256 key, not ed25519"},
    };
    for (const Case& one : keys) {
        SCOPED_TRACE(one.what);
        std::error_code ignored;
        fs::remove_all(key_, ignored);
        one.lay();
        const RunResult result =
            RunTool({MERVANO_TELNETD_PATH, "--port", "0", "--ssh", "0", "--ssh-host-key",
                     key_.string(), "--door-binary", echoDoor_.string(), door_.string()});
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("SSH host key " + key_.string() + ": " + one.says),
                  std::string::npos)
            << result.err;
    }
    EXPECT_FALSE(fs::exists(dir_.Path() / "nothing"));
    // A key of ssh-keygen's serves as it is.
    fs::remove(key_);
    fs::copy_file(other, key_);
    const RunResult own =
        RunTool({MERVANO_TELNETD_PATH, "--ssh-fingerprint", "--ssh-host-key", key_.string()});
    const RunResult keygen = RunTool({"/usr/bin/ssh-keygen", "-l", "-f", other.string()});
    EXPECT_EQ(own.exitCode, 0) << own.err;
    EXPECT_EQ(own.out.substr(0, own.out.find(' ', 4)),
              keygen.out.substr(0, keygen.out.find(' ', 4)));
    // The fingerprint is never made up: no key, no answer.
    const RunResult none = RunTool({MERVANO_TELNETD_PATH, "--ssh-fingerprint", "--ssh-host-key",
                                    (dir_.Path() / "none").string()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("there is none yet"), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(dir_.Path() / "none"));
}

// The bytes a process has written so far (its /proc/PID/io); -1 when it is gone.
long BytesWritten(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);) {
        if (line.rfind("wchar:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Callers as an attacker would be. For each: what it does, and what must follow; and in every
// case another caller is served meanwhile, the gateway's memory stays bounded and no door is
// left once they have gone.
TEST_F(SshGateway, HostileCallersAreBounded) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        // Begins the attack (kept in `attack` while the other caller is served) ...
        std::function<std::shared_ptr<void>()> begin;
        // ... and checks how it ended.
        std::function<void(std::shared_ptr<void>&)> check;
    };
    const auto noAttacker = [] { return std::shared_ptr<void>(); };
    // The door's writes stopped short: the gateway held it back instead of queueing.
    const auto doorHeldBack = [&] {
        std::istringstream doors(Children(server_->Pid()));
        long most = -1;
        for (pid_t door = 0; doors >> door;) most = std::max(most, BytesWritten(door));
        ASSERT_GE(most, 0) << "the flooding door has ended: it was not held back";
        EXPECT_LT(most, 8L * 1024 * 1024) << "bytes the door got to write";
    };
    // A client under a terminal nobody reads, to a door that sends without end: held back,
    // then hung up at the stall limit.
    const auto neverReading = [](const std::function<std::vector<std::string>()>& client) {
        return [client] {
            auto caller = std::make_shared<PtyProgram>(client(), std::vector<std::string>{});
            EXPECT_TRUE(caller->WaitFor("ready", 5s)) << caller->output;
            std::this_thread::sleep_for(1s);
            return std::static_pointer_cast<void>(caller);
        };
    };
    const auto floodHungUp = [&](std::shared_ptr<void>&) {
        doorHeldBack();
        EXPECT_NE(WaitLog("name=\"flood\"", 10s).find(" how=hang-up "), std::string::npos);
    };
    const std::vector<Case> cases = {
        {"a client that never finishes the key exchange",
         {"--login-limit", "2"},
         [&] {
             auto fd = std::make_shared<int>(ConnectTcp(port_));
             const std::string banner = "SSH-2.0-Stalled\r\n";
             EXPECT_EQ(write(*fd, banner.data(), banner.size()),
                       static_cast<ssize_t>(banner.size()));
             return std::static_pointer_cast<void>(fd);
         },
         [&](std::shared_ptr<void>& attack) {
             const int fd = *std::static_pointer_cast<int>(attack);
             EXPECT_NE(WaitLog("no shell within the login limit", 5s), "");
             char buffer[4096];
             ssize_t n = 1;
             for (int i = 0; i < 100 && n > 0; ++i) n = read(fd, buffer, sizeof buffer);
             EXPECT_EQ(n, 0) << "closed by the gateway";
             close(fd);
         }},
        {"1000 authentication attempts",
         {},
         noAttacker,
         [&](std::shared_ptr<void>&) {
             SshClient attacker;
             ASSERT_TRUE(attacker.Connect(port_));
             ssh_key key = nullptr;
             ASSERT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key), SSH_OK);
             int tried = 0;
             while (tried < 1000 &&
                    ssh_userauth_try_publickey(attacker.Raw(), "ada", key) == SSH_AUTH_DENIED) {
                 ++tried;
             }
             ssh_key_free(key);
             EXPECT_LT(tried, 1000);
             EXPECT_NE(WaitLog("too many authentication attempts", 5s), "");
         }},
        {"exec, a subsystem, forwarding, agent, X11 and a second channel",
         {},
         noAttacker,
         [&](std::shared_ptr<void>&) {
             SshClient attacker;
             ASSERT_TRUE(attacker.Connect(port_) && attacker.Login("ada") && attacker.Session());
             ssh_channel channel = attacker.Channel();
             EXPECT_NE(ssh_channel_request_exec(channel, "id"), SSH_OK);
             EXPECT_NE(ssh_channel_request_subsystem(channel, "sftp"), SSH_OK);
             EXPECT_NE(ssh_channel_request_x11(channel, 0, nullptr, nullptr, 0), SSH_OK);
             ssh_channel_request_auth_agent(channel);  // asks for no answer
             ssh_channel forward = ssh_channel_new(attacker.Raw());
             EXPECT_NE(ssh_channel_open_forward(forward, "127.0.0.1", 22, "127.0.0.1", 4000),
                       SSH_OK);
             ssh_channel_free(forward);
             EXPECT_NE(ssh_channel_listen_forward(attacker.Raw(), "127.0.0.1", 0, nullptr), SSH_OK);
             ssh_channel second = ssh_channel_new(attacker.Raw());
             EXPECT_NE(ssh_channel_open_session(second), SSH_OK);
             ssh_channel_free(second);
             // Refused, not thrown out: the caller may still take the door.
             ASSERT_TRUE(attacker.Pty("ansi", 80, 25) && attacker.Shell());
             EXPECT_TRUE(attacker.WaitFor("ada\r\nready\n", 5s)) << attacker.data;
         }},
        {"a huge window, never reading (plink)",
         {"--stall-limit", "2"},
         neverReading([&] { return Plink({"flood@127.0.0.1"}); }),
         floodHungUp},
        {"a caller who never reads (ssh)",
         {"--stall-limit", "2"},
         neverReading([&] { return Ssh({"flood@127.0.0.1"}); }),
         floodHungUp},
        // The client reads its socket, and keeps asking for what it is refused, so that
        // the gateway has answers to send: the screen, held back by a window the client
        // never opens again, goes out no more for that.
        {"a caller whose window stays shut, asking again and again",
         {"--stall-limit", "2"},
         noAttacker,
         [&](std::shared_ptr<void>&) {
             SshClient attacker;
             ASSERT_TRUE(attacker.CallIn(port_, "flood"));
             std::string end;
             const auto deadline = Clock::now() + 10s;
             for (int asked = 0; end.empty() && Clock::now() < deadline; ++asked) {
                 EXPECT_NE(ssh_channel_request_env(attacker.Channel(), "LANG", "C"), SSH_OK);
                 if (asked == 5) doorHeldBack();
                 end = WaitLog("name=\"flood\"", 200ms);
             }
             EXPECT_NE(end.find(" how=hang-up "), std::string::npos) << AllLogged();
         }},
        {"a disconnect at every step of the way in",
         {},
         noAttacker,
         [&](std::shared_ptr<void>&) {
             const std::string kexinit = std::string("\0\0\1\x2c\x08\x14", 6) + "half";
             for (const std::string& sent : {std::string(), std::string("SSH-2.0-Gone\r\n"),
                                             std::string("SSH-2.0-Gone\r\n") + kexinit}) {
                 const int fd = ConnectTcp(port_);
                 ASSERT_GE(fd, 0);
                 if (!sent.empty()) {
                     EXPECT_GT(write(fd, sent.data(), sent.size()), 0);
                 }
                 std::this_thread::sleep_for(100ms);
                 close(fd);
             }
             EXPECT_NE(WaitLog("gone during the key exchange", 5s), "");
             using Step = std::function<bool(SshClient&)>;
             const std::vector<std::pair<Step, std::string>> steps = {
                 // Through the exchange for the client; the gateway may read its last packet
                 // and the client's going in one go.
                 {[&](SshClient& c) { return c.Connect(port_); }, "dropped peer="},
                 {[&](SshClient& c) { return c.Connect(port_) && c.Login("ada"); },
                  "gone before opening a session"},
                 {[&](SshClient& c) { return c.Connect(port_) && c.Login("ada") && c.Session(); },
                  "gone before its shell"},
                 {[&](SshClient& c) {
                      return c.Connect(port_) && c.Login("ada") && c.Session() &&
                             c.Pty("ansi", 80, 25);
                  },
                  "gone before its shell"},
                 {[&](SshClient& c) { return c.CallIn(port_, "stepper"); }, "name=\"stepper\""},
             };
             for (const auto& [step, logged] : steps) {
                 {
                     SshClient gone;
                     ASSERT_TRUE(step(gone));
                 }
                 const std::string line = WaitLog(logged, 5s);
                 EXPECT_NE(line, "") << logged;
                 if (line.find(" end ") != std::string::npos) {
                     EXPECT_NE(line.find(" how=hang-up "), std::string::npos) << line;
                 }
             }
         }},
    };
    for (const Case& hostile : cases) {
        SCOPED_TRACE(hostile.what);
        log_.clear();
        StartServer(With(With(Plain, {"--nodes", "4", "--per-address", "4"}), hostile.options));
        std::shared_ptr<void> attack = hostile.begin();
        // Another caller is served meanwhile.
        {
            SshClient good;
            ASSERT_TRUE(good.CallIn(port_, "Good Caller", "127.0.0.9"));
            ASSERT_TRUE(good.WaitFor("ready\n", 5s)) << good.data;
            good.Type("still here\r");
            EXPECT_TRUE(good.WaitFor("still here\r", 5s)) << good.data;
        }
        hostile.check(attack);
        const long peakKb = ProcStatusKb(server_->Pid(), "VmHWM");
        EXPECT_GT(peakKb, 0);
        EXPECT_LT(peakKb, 64 * 1024) << "the gateway's peak memory, kB";
        attack.reset();
        ExpectNoDoorLeft();
        server_.reset();
    }
}

}  // namespace
}  // namespace toolstest
