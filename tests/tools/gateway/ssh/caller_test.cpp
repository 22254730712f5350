// The SSH transport on its own, on a loop of the test's: what a real client's pty request and
// window changes become for the core (the type and size a telnet caller gives by TTYPE and
// NAWS), the caller's name, and both ways of the line, with ssh and plink each under a
// pseudo-terminal of its own.
#include <gtest/gtest.h>

#include <functional>

#include "support/pty_program.h"
#include "support/tool_runs.h"
#include "tools/gateway/core/socket_acceptor.h"
#include "tools/gateway/ssh/server.h"

namespace tools {
namespace {

using namespace std::chrono_literals;
using toolstest::PtyProgram;

struct Recorder final : CallerLink::Listener {
    void OnCallerInput() override {}
    void OnCallerRoom() override {}
    void OnCallerTerminal() override { ++terminalChanges; }
    void OnCallerGone() override { gone = true; }
    int terminalChanges = 0;
    bool gone = false;
};

class SshLink : public ::testing::Test {
  protected:
    void SetUp() override {
        HostKey key = LoadHostKey(dir_.Path() / "key", true);
        fingerprint_ = key.fingerprint;
        server_ = std::make_unique<SshServer>(
            loop_, std::move(key.key), 5s, 4, NetworkBits{}, log_,
            [this](std::unique_ptr<CallerLink> link) { links_.push_back(std::move(link)); });
        std::vector<ListeningSocket> sockets = ListenAt({"127.0.0.1", 0});
        ASSERT_EQ(sockets.size(), 1u);
        port_ = sockets[0].port;
        acceptor_ = std::make_unique<SocketAcceptor>(loop_, std::move(sockets), log_,
                                                     [this](int fd) { server_->Adopt(fd); });
    }

    // Runs the loop, and reads what the client's terminal shows, until `done` or 10 s.
    bool RunUntil(PtyProgram& client, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            loop_.RunOnce(10ms);
            client.ReadSome(0ms);
        }
        return done();
    }

    std::vector<std::string> Client(const std::string& name) const {
        const std::string port = std::to_string(port_);
        if (name == "ssh") {
            return {"ssh",
                    "-F",
                    "/dev/null",
                    "-p",
                    port,
                    "-o",
                    "StrictHostKeyChecking=no",
                    "-o",
                    "UserKnownHostsFile=" + (dir_.Path() / "known_hosts").string(),
                    "ada@127.0.0.1"};
        }
        return {"plink", "-batch", "-P", port, "-hostkey", fingerprint_, "ada@127.0.0.1"};
    }

    toolstest::TempDir dir_;
    EventLoop loop_;
    GatewayLog log_{"ssh-link-test"};
    std::string fingerprint_;
    std::unique_ptr<SshServer> server_;
    std::unique_ptr<SocketAcceptor> acceptor_;
    std::uint16_t port_ = 0;
    std::vector<std::unique_ptr<CallerLink>> links_;
};

TEST_F(SshLink, ThePtyAndWindowChangesOfRealClientsReachTheCore) {
    const std::pair<const char*, const char*> clients[] = {{"ssh", "xterm-256color"},
                                                           {"plink", "xterm"}};
    for (const auto& [name, type] : clients) {
        SCOPED_TRACE(name);
        links_.clear();
        PtyProgram client(Client(name), {"TERM=xterm-256color"}, 30, 100);
        ASSERT_TRUE(RunUntil(client, [&] { return !links_.empty(); })) << client.output;
        CallerLink& link = *links_.front();
        Recorder recorder;
        link.SetListener(&recorder);
        EXPECT_EQ(link.Peer().via, "ssh");
        EXPECT_EQ(link.Peer().address, "127.0.0.1");
        EXPECT_EQ(link.Peer().login.name, "ada");
        CallerTerminal terminal = link.Terminal();
        EXPECT_EQ(terminal.type, type);
        EXPECT_TRUE(terminal.settled);
        EXPECT_FALSE(terminal.utf8);
        EXPECT_EQ(terminal.columns, 100);
        EXPECT_EQ(terminal.rows, 30);

        // Both ways: the screen to the terminal, a key back.
        link.Send("hello from the door\r\n");
        EXPECT_TRUE(RunUntil(client, [&] {
            return client.output.find("hello from the door") != std::string::npos;
        })) << client.output;
        client.Type("k");
        std::string keys;
        EXPECT_TRUE(RunUntil(client, [&] {
            link.Receive(keys, 16);
            return !keys.empty();
        }));
        EXPECT_EQ(keys, "k");

        // The window grows: the core hears of it as of a telnet caller's NAWS.
        client.Resize(40, 132);
        ASSERT_TRUE(RunUntil(client, [&] { return recorder.terminalChanges > 0; }));
        terminal = link.Terminal();
        EXPECT_EQ(terminal.columns, 132);
        EXPECT_EQ(terminal.rows, 40);
        EXPECT_EQ(terminal.type, type);

        // The door ends: the client ends well, and the link is done.
        link.Close(2s);
        EXPECT_TRUE(RunUntil(client, [&] { return recorder.gone && link.Finished(); }));
        EXPECT_EQ(client.Wait(5s), 0) << client.output;
        EXPECT_GT(link.BytesOut(), 0u);
        EXPECT_GT(link.BytesIn(), 0u);
    }
}

}  // namespace
}  // namespace tools
