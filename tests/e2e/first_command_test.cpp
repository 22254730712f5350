// The README's first command as a sysop runs it, twice: the first run makes the door
// directory and the second keeps it, each runs the door in it, and what to do next stands on
// the screen once the door has ended. The steps before the install (apt-get, the build) are
// this build's own; the install goes to a temporary prefix, and ~ is a temporary home.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/readme_recipes.h"
#include "support/terminal_view.h"
#include "support/tool_runs.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The command's steps as the shell chains them.
std::vector<std::string> Steps(const std::string& command) {
    std::vector<std::string> steps;
    std::size_t from = 0;
    for (std::size_t at = command.find(" && "); at != std::string::npos;
         from = at + 4, at = command.find(" && ", from))
        steps.push_back(command.substr(from, at - from));
    steps.push_back(command.substr(from));
    return steps;
}

class FirstCommand : public ::testing::Test {
  protected:
    // The steps after the install, as one shell command.
    std::string AfterTheInstall() {
        const std::vector<std::string> steps = Steps(RecipeBlock("first-command"));
        std::size_t install = 0;
        while (install < steps.size() && steps[install] != "cmake --install build") ++install;
        EXPECT_LT(install, steps.size()) << "no install step";
        std::string rest;
        for (std::size_t i = install + 1; i < steps.size(); ++i)
            rest += (rest.empty() ? "" : " && ") + steps[i];
        return rest;
    }

    // Runs `script` with /bin/sh on a terminal of 25 by 80, ~ the temporary home and the
    // installed programs first on the path, as the sysop's shell would; leaves the door
    // with Q at its introduction. Returns the shell's exit code; `screen` is what the
    // terminal shows at the end, `raw` everything written to it.
    int RunInATerminal(const std::string& script, e2e::TerminalView& screen, std::string& raw) {
        // Made before the fork: the child of a process with threads must not allocate.
        std::vector<std::string> env = {
            "HOME=" + home_.string(), "PATH=" + (prefix_ / "bin").string() + ":/usr/bin:/bin",
            "TERM=xterm", "MERVANO_SYSLOG_SOCKET=" + (dir_.Path() / "no-log").string()};
        std::vector<char*> envp;
        envp.reserve(env.size() + 1);
        for (std::string& setting : env) envp.push_back(setting.data());
        envp.push_back(nullptr);
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (chdir(dir_.Path().c_str()) != 0) _exit(126);
            execle("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr), envp.data());
            _exit(127);
        }
        const auto deadline = Clock::now() + 20s;
        bool left = false;
        int status = -1;
        while (Clock::now() < deadline) {
            pollfd pfd{master, POLLIN, 0};
            if (poll(&pfd, 1, 50) > 0) {
                char buffer[8192];
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) break;  // the shell and the door have gone: EIO
                raw.append(buffer, static_cast<std::size_t>(n));
                screen.Feed(std::string(buffer, static_cast<std::size_t>(n)));
            }
            if (!left && screen.AllRows().find("Type (Q)uit") != std::string::npos) {
                left = write(master, "q", 1) == 1;
            }
        }
        if (waitpid(pid, &status, WNOHANG) != pid) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        close(master);
        EXPECT_TRUE(left) << screen.AllRows();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDir dir_;
    fs::path prefix_ = dir_.Path() / "usr";
    fs::path home_ = dir_.Path() / "home";
};

TEST_F(FirstCommand, RunTwiceItMakesThenKeepsTheDoorDirectoryAndSaysWhatComesNext) {
    const std::string block = RecipeBlock("first-command");
    ASSERT_EQ(block.rfind("apt-get update && ", 0), 0u) << block;
    fs::create_directories(home_);
    const RunResult install = RunTool(
        {MERVANO_CMAKE_COMMAND, "--install", MERVANO_BUILD_DIR, "--prefix", prefix_.string()}, -1,
        30s);
    ASSERT_EQ(install.exitCode, 0) << install.err;
    const std::string script = AfterTheInstall();
    const fs::path door = home_ / "mervano";

    e2e::TerminalView first(25, 80);
    std::string firstRaw;
    EXPECT_EQ(RunInATerminal(script, first, firstRaw), 0) << first.AllRows();
    EXPECT_TRUE(fs::exists(door / "MERVANO.CNF"));
    // The door has left its screen before the next steps are printed, and they stay.
    const std::size_t doorLeft = firstRaw.rfind("\x1b[?1049l");
    ASSERT_NE(doorLeft, std::string::npos) << firstRaw;
    EXPECT_NE(firstRaw.find("Made the door directory", doorLeft), std::string::npos) << firstRaw;
    EXPECT_NE(first.AllRows().find("Next:"), std::string::npos) << first.AllRows();
    EXPECT_NE(first.AllRows().find("mervano-launch DROPFILE"), std::string::npos)
        << first.AllRows();

    // The sysop's own changes stay: the second run keeps the directory and runs the door.
    WriteFile(door / "MENU1.ASC", "The sysop's own first page\r\n");
    e2e::TerminalView second(25, 80);
    std::string secondRaw;
    EXPECT_EQ(RunInATerminal(script, second, secondRaw), 0) << second.AllRows();
    EXPECT_EQ(ReadFile(door / "MENU1.ASC"), "The sysop's own first page\r\n");
    EXPECT_NE(second.AllRows().find("Kept your door directory"), std::string::npos)
        << second.AllRows();
}

}  // namespace
}  // namespace toolstest
