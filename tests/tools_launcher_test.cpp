// mervano-launch run as a board runs it, with a stand-in door that shows what it was given.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools_support.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;

const std::string Launcher = MERVANO_LAUNCH_PATH;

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
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("mervano-launch: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(door_ / "node3"));
    }
}

TEST_F(ToolsLauncher, TelnetHandleBecomesTheDoorsLine) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);  // inherited by the launcher
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", Door32("2", std::to_string(pair[1])));
    const fs::path echo = dir_.Path() / "echo-door";
    WriteScript(echo, "read line\necho \"door got $line\"\nhead -2 DOOR.SYS\n");
    ASSERT_EQ(write(pair[0], "hello\n", 6), 6);
    const RunResult run = RunTool({Launcher, "--door-binary", echo.string(),
                                   (board_ / "DOOR32.SYS").string(), door_.string()});
    close(pair[1]);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::string line;
    char buffer[256];
    ssize_t n;
    while ((n = read(pair[0], buffer, sizeof buffer)) > 0) line.append(buffer, n);
    close(pair[0]);
    EXPECT_EQ(line, "door got hello\nJohn Smith\r\n1\r\n");
}

TEST_F(ToolsLauncher, HandleNotInheritedLeavesTheCallerOnStandardInputOutput) {
    fs::create_directories(board_);
    WriteFile(board_ / "DOOR32.SYS", Door32("2", "250"));
    const RunResult run = RunTool({Launcher, "--door-binary", standIn_.string(),
                                   (board_ / "DOOR32.SYS").string(), door_.string()});
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.out.rfind((door_ / "node3").string() + "\nJohn Smith\r\n1\r\n", 0), 0u)
        << run.out;
    EXPECT_EQ(run.err,
              "mervano-launch: comm handle 250 is not open: Bad file descriptor; the caller stays "
              "on standard input/output\n");
}

}  // namespace
}  // namespace toolstest
