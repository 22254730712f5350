// The built programs started without some of their standard descriptors, as a board, a
// service manager or a sysop's shell may start them: each finds /dev/null there, so that
// nothing it opens later (a socket, a directory, a file) takes a standard descriptor's place,
// and no program it starts is handed one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/e2e_console.h"
#include "support/telnet_client.h"
#include "support/tool_runs.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What descriptor `fd` of process `pid` stands for ("/dev/null", "socket:[1234]", a path);
// empty when it is closed.
std::string Target(pid_t pid, int fd) {
    std::error_code error;
    const fs::path target =
        fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
    return error ? std::string() : target.string();
}

bool HoldsASocket(pid_t pid) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (Target(pid, std::stoi(entry.path().filename().string())).starts_with("socket:"))
            return true;
    return false;
}

// A door stand-in that tells the caller what its standard error is, then echoes.
void WriteStandIn(const fs::path& path) {
    toolstest::WriteScript(path, "echo err=$(readlink /proc/self/fd/2)\nexec cat\n");
}

TEST(EndToEndClosedDescriptors, TheDoorWithoutStandardError) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DosText({"JOHN DOE", "1", "2400", "30", "GR", "1"}));
    dir.Write("MERVANO.CNF", DosText({"42", "1", "ACME"}));
    DoorProcess door(dir.Path(), {}, DoorProcess::Wiring::Pipes, 25, 80,
                     DoorProcess::ErrorsTo::Pipe, {STDERR_FILENO});
    ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
    EXPECT_EQ(Target(door.Pid(), STDERR_FILENO), "/dev/null");
    door.Send("q");
    EXPECT_TRUE(CleanExit(door.Finish()));
}

// Closed output and errors would make the listening socket the gateway's standard error: its
// log lines written into it, and each door handed it as its own.
TEST(EndToEndClosedDescriptors, TheGatewayWithoutStandardOutputAndError) {
    toolstest::TempDir work;
    const fs::path doorDir = work.Path() / "door";
    fs::create_directories(doorDir);
    WriteStandIn(work.Path() / "stand-in");
    std::uint16_t port = 0;
    close(toolstest::ListenOnLoopback(port));
    DoorProcess gateway(
        work.Path().string(),
        {MERVANO_TELNETD_PATH, "--port", std::to_string(port), "--node-dir",
         (work.Path() / "nodes").string(), "--door-binary", (work.Path() / "stand-in").string(),
         "--ansi", "no", "--charset", "cp437", doorDir.string()},
        DoorProcess::Wiring::Pipes, 25, 80, DoorProcess::ErrorsTo::Pipe,
        {STDOUT_FILENO, STDERR_FILENO});
    std::unique_ptr<toolstest::TelnetClient> caller;
    ASSERT_TRUE(Eventually([&] {
        caller = std::make_unique<toolstest::TelnetClient>();
        return caller->Connect(port);
    })) << "the gateway never listened";
    EXPECT_TRUE(caller->WaitFor("err=/dev/null\n", 5s)) << caller->data;
    EXPECT_EQ(Target(gateway.Pid(), STDOUT_FILENO), "/dev/null");
    EXPECT_EQ(Target(gateway.Pid(), STDERR_FILENO), "/dev/null");
}

// Without standard error the launcher's first directory would take its place, and the door
// it starts would be handed the node directory it keeps open for its lock.
TEST(EndToEndClosedDescriptors, TheLauncherWithoutStandardError) {
    toolstest::TempDir work;
    const fs::path doorDir = work.Path() / "door";
    fs::create_directories(doorDir);
    toolstest::WriteFile(doorDir / "MERVANO.CNF", "1\r\n1\r\nACME\r\n");
    toolstest::WriteFile(work.Path() / "DOOR.SYS", "JOHN DOE\r\n1\r\n2400\r\n30\r\nGR\r\n1\r\n");
    WriteStandIn(work.Path() / "stand-in");
    DoorProcess launch(work.Path().string(),
                       {MERVANO_LAUNCH_PATH, "--door-binary", (work.Path() / "stand-in").string(),
                        (work.Path() / "DOOR.SYS").string(), doorDir.string()},
                       DoorProcess::Wiring::Pipes, 25, 80, DoorProcess::ErrorsTo::Pipe,
                       {STDERR_FILENO});
    EXPECT_TRUE(launch.WaitFor("err=/dev/null\n")) << launch.Output();
}

// Without standard output the console's connection to the door would take its place, and the
// console would paint the door's screen into the door's own socket.
TEST(EndToEndClosedDescriptors, TheConsoleWithoutStandardOutput) {
    RuntimeDirectory run;
    DoorDirectory dir("node60009");
    dir.Write("DOOR.SYS", DosText({"JOHN DOE", "1", "2400", "30", "GR", "1"}));
    dir.Write("MERVANO.CNF", DosText({"42", "1", "ACME"}));
    DoorProcess door(dir, DoorProcess::Wiring::Pipes);
    ASSERT_TRUE(door.WaitFor(IntroPrompt)) << door.Output();
    ASSERT_TRUE(ConsoleOffered(run, 60009, door));
    DoorProcess console("/", {MERVANO_CONSOLE_PATH, run.SocketOf(60009, door.Pid())},
                        DoorProcess::Wiring::Terminal, 26, 80, DoorProcess::ErrorsTo::Line,
                        {STDOUT_FILENO});
    ASSERT_TRUE(Eventually([&] { return HoldsASocket(console.Pid()); })) << "never attached";
    EXPECT_EQ(Target(console.Pid(), STDOUT_FILENO), "/dev/null");
}

}  // namespace
}  // namespace e2e
