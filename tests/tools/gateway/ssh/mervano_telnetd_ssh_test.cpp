// The gateway's SSH port end to end: the built mervano-telnetd on loopback, Debian's own
// clients (OpenSSH's ssh and sftp, PuTTY's plink) under a pseudo-terminal as a caller runs
// them, and libssh's client for callers that stop halfway or ask for what a door refuses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <thread>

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
constexpr const char* Goodbye = "\r\nThe system is going down - goodbye.\r\n";

// A socket connected to 127.0.0.1:`port` that speaks no SSH; -1 on failure.
int RawConnection(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class SshGateway : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(door_);
        WriteFile(door_ / "MERVANO.CNF", "1\r\n1\r\nACME\r\n");
        // A door that shows its caller's name and node, then echoes what it is sent.
        WriteScript(echoDoor_, "head -n 1 DOOR.SYS\necho ready\nexec cat\n");
    }

    // The gateway with SSH on a port of its own; the sample directory and the real door
    // when `realDoor`.
    void StartServer(const std::vector<std::string>& options, bool realDoor = false) {
        std::vector<std::string> args = {MERVANO_TELNETD_PATH, "--port", "0", "--ssh", "0",
                                         "--ssh-host-key", key_.string(), "--node-dir",
                                         nodes_.string(), "--door-binary",
                                         realDoor ? MERVANO_DOOR_PATH : echoDoor_.string()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(realDoor ? MERVANO_EXAMPLES_DIR : door_.string());
        server_ = std::make_unique<Child>(args);
        const std::string line = WaitLog("SSH on 127.0.0.1 port ", 5s);
        ASSERT_NE(line, "") << ::testing::PrintToString(log_);
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(' ') + 1)));
        const std::string key = WaitLog("SSH host key 256 SHA256:", 5s);
        ASSERT_NE(key, "") << ::testing::PrintToString(log_);
        fingerprint_ = key.substr(key.find("SHA256:"));
        fingerprint_ = fingerprint_.substr(0, fingerprint_.find(' '));
    }

    std::string WaitLog(const std::string& text, std::chrono::milliseconds limit = 5s) {
        return WaitErrLine(*server_, text, limit, log_);
    }
    bool Logged(const std::string& text) { return ErrLineLogged(*server_, text, 5s, log_); }
    // Among the lines read so far, without waiting for more.
    bool InLog(const std::string& text) const {
        return std::any_of(log_.begin(), log_.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    // OpenSSH's client, as a caller types it, trusting the gateway's key on first sight.
    std::vector<std::string> Ssh(const std::vector<std::string>& more) const {
        std::vector<std::string> args = {"/usr/bin/ssh",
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
        std::vector<std::string> args = {"/usr/bin/plink", "-batch", "-P", std::to_string(port_),
                                         "-hostkey", fingerprint_};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    void ExpectNoDoorLeft() {
        for (int i = 0; i < 200 && !Children(server_->Pid()).empty(); ++i) {
            std::this_thread::sleep_for(25ms);
        }
        EXPECT_EQ(Children(server_->Pid()), "") << "doors left running";
    }

    TempDir dir_;
    fs::path door_ = dir_.Path() / "door";
    fs::path nodes_ = dir_.Path() / "nodes";
    fs::path key_ = dir_.Path() / "ssh_host_ed25519_key";
    fs::path echoDoor_ = dir_.Path() / "echo-door";
    std::unique_ptr<Child> server_;
    std::uint16_t port_ = 0;
    std::string fingerprint_;
    std::vector<std::string> log_;
};

const std::vector<std::string> Plain = {"--ansi", "no", "--charset", "cp437"};

std::vector<std::string> With(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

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
        {"ssh", Ssh({"ada@127.0.0.1"}), "term=xterm-256color size=80x25 charset=utf8 ansi=yes"},
        {"plink", Plink({"ada@127.0.0.1"}), "term=xterm size=80x25 charset=utf8 ansi=yes"},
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
        EXPECT_TRUE(Logged(std::string("via=ssh ") + client.term));
        const std::string end = WaitLog("end node=", 10s);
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
         {"/usr/bin/sftp", "-P", std::to_string(port_), "-F", "/dev/null", "-o", "BatchMode=yes", "-o",
          "StrictHostKeyChecking=no", "-o",
          "UserKnownHostsFile=" + (dir_.Path() / "known_hosts").string(), "ada@127.0.0.1"},
         "subsystem request failed"},
        {"ssh -R", Ssh({"-N", "-o", "ExitOnForwardFailure=yes", "-R", "127.0.0.1:0:127.0.0.1:22",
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
            << ::testing::PrintToString(log_);
    }
    // -L: the forward is asked for when its port is used, and refused then.
    PtyProgram forwarder(Ssh({"-N", "-L", local, "ada@127.0.0.1"}), {});
    int tries = 0;
    int through = -1;
    while (through < 0 && ++tries < 100) {
        through = RawConnection(freePort);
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
    const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
        {{"--ssh", "65536", door_.string()}, "--ssh takes PORT or ADDR:PORT"},
        {{"--ssh", "localhost", door_.string()}, "--ssh takes PORT or ADDR:PORT"},
        {{"--ssh", "0", "--inetd", door_.string()}, "--ssh and --inetd exclude each other"},
        {{"--ssh", "0"}, "expected the door directory"},
    };
    for (const auto& [options, message] : usage) {
        std::vector<std::string> args = {MERVANO_TELNETD_PATH};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult result = RunTool(args);
        EXPECT_EQ(result.exitCode, 2) << message;
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
    // Keys the gateway will not use, each refused at the start with what to do about it.
    const fs::path other = dir_.Path() / "elsewhere";
    ASSERT_EQ(RunTool({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                       other.string()})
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
         "is a symbolic link; give the key file itself"},
        {"a link to nothing (never followed)",
         [&] { fs::create_symlink(dir_.Path() / "nothing", key_); }, "is a symbolic link"},
        {"a directory", [&] { fs::create_directory(key_); }, "is not a regular file"},
        {"a FIFO", [&] { mkfifo(key_.c_str(), 0600); }, "is not a regular file"},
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
        {"an ECDSA key", [&] { fs::copy_file(dir_.Path() / "ecdsa", key_); }, "is an ecdsa-sha2-nistp256 key, not ed25519"},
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
    EXPECT_EQ(own.out.substr(0, own.out.find(' ', 4)), keygen.out.substr(0, keygen.out.find(' ', 4)));
    // The fingerprint is never made up: no key, no answer.
    const RunResult none = RunTool({MERVANO_TELNETD_PATH, "--ssh-fingerprint", "--ssh-host-key",
                                    (dir_.Path() / "none").string()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("there is none yet"), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(dir_.Path() / "none"));
}

}  // namespace
}  // namespace toolstest
