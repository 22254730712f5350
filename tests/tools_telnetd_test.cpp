// The try-it server: whole sessions over a loopback connection with stand-in doors and with
// the door itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include "telnet_client.h"
#include "tools_support.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The server on a free loopback port, serving one session.
class ToolsTelnetd : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(door_);
        fs::create_directories(temp_);
        WriteFile(door_ / "MERVANO.CNF", "1\r\n1\r\nACME\r\n");
    }

    void StartServer(const std::string& doorBinary, const fs::path& doorDir) {
        server_ = std::make_unique<Child>(
            std::vector<std::string>{MERVANO_TELNETD_PATH, "--port", "0", "--sessions", "1",
                                     "--door-binary", doorBinary, doorDir.string()},
            std::vector<std::string>{"TMPDIR=" + temp_.string()});
        const std::string line = server_->ReadErrLine(5s);
        const std::string prefix = "mervano-telnetd: listening on 127.0.0.1 port ";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
    }

    // The session's working directory is gone once the server is done.
    void ExpectServerDoneAndTidy() {
        EXPECT_EQ(server_->Wait(15s), 0);
        EXPECT_TRUE(fs::is_empty(temp_));
    }

    TempDir dir_;
    fs::path door_ = dir_.Path() / "door";
    fs::path temp_ = dir_.Path() / "tmp";
    std::unique_ptr<Child> server_;
    std::uint16_t port_ = 0;
};

TEST_F(ToolsTelnetd, RelaysBothWaysAndHangUpEndsTheDoor) {
    StartServer("/bin/cat", door_);
    TelnetClient client;
    ASSERT_TRUE(client.Connect(port_));
    client.Type("hi\r\n\xFF!");
    EXPECT_TRUE(client.WaitFor("hi\r\xFF!", 5s)) << client.data;
    EXPECT_EQ(client.data, "hi\r\xFF!");
    EXPECT_FALSE(client.negotiation.empty());
    client.HangUp();
    ExpectServerDoneAndTidy();
}

TEST_F(ToolsTelnetd, DoorEndClosesTheConnection) {
    const fs::path standIn = dir_.Path() / "stand-in-door";
    WriteScript(standIn, "cat DOOR.SYS\nls\n");
    StartServer(standIn.string(), door_);
    TelnetClient client;
    ASSERT_TRUE(client.Connect(port_));
    EXPECT_TRUE(client.WaitClosed(5s));
    EXPECT_EQ(client.data, "Guest\r\n1\r\n38400\r\n60\r\nGR\r\n1\r\nDOOR.SYS\nMERVANO.CNF\n");
    ExpectServerDoneAndTidy();
}

TEST_F(ToolsTelnetd, TheDoorShowsItsBanner) {
    if (access(MERVANO_DOOR_PATH, X_OK) != 0) GTEST_SKIP() << "needs the door program";
    // The sample directory when there is one; the banner comes before any file is read.
    const fs::path examples = MERVANO_EXAMPLES_DIR;
    StartServer(MERVANO_DOOR_PATH, fs::exists(examples / "MERVANO.CNF") ? examples : door_);
    TelnetClient client;
    ASSERT_TRUE(client.Connect(port_));
    EXPECT_TRUE(client.WaitFor("Mervano Registry Version 2.0", 10s)) << client.data;
    client.HangUp();
    ExpectServerDoneAndTidy();
}

}  // namespace
}  // namespace toolstest
