// The terminal's mode: made raw for the call and put back as it was found, latest first, so
// that one terminal on standard input and standard output ends as it began.
#include "platform/host/terminal_mode.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/terminal_settings.h"

namespace host {
namespace {

using toolstest::SameSettings;

struct Terminal {
    Terminal() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    ~Terminal() {
        close(master);
        close(slave);
    }
    termios Settings() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    // What reached the far end, without waiting for more.
    std::string Received() const {
        std::string out;
        pollfd pfd{master, POLLIN, 0};
        char buffer[256];
        while (poll(&pfd, 1, 50) > 0 && (pfd.revents & POLLIN) != 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    int master = -1;
    int slave = -1;
};

TEST(HostTerminalMode, EveryTerminalEndsAsItWasFound) {
    Terminal one;
    Terminal other;
    // The two are found set differently, so that each must get its own settings back.
    termios different = other.Settings();
    different.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    different.c_cc[VINTR] = 0x02;
    ASSERT_EQ(tcsetattr(other.slave, TCSANOW, &different), 0);
    ASSERT_FALSE(SameSettings(one.Settings(), other.Settings()));
    const termios oneFound = one.Settings();
    const termios otherFound = other.Settings();
    const struct {
        const char* what;
        int in;
        int out;
        bool line;
    } cases[] = {
        {"one terminal on standard input and output", one.slave, one.slave, false},
        {"two terminals", one.slave, other.slave, false},
        {"a serial line on both", one.slave, one.slave, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.line) {
            MakeRawLine(c.in);
            MakeRawLine(c.out);
        } else {
            MakeRaw(c.in);
            MakeRaw(c.out);
        }
        EXPECT_FALSE(SameSettings(one.Settings(), oneFound)) << "raw for the call";
        RestoreTerminal();
        EXPECT_TRUE(SameSettings(one.Settings(), oneFound));
        EXPECT_TRUE(SameSettings(other.Settings(), otherFound));
    }
}

TEST(HostTerminalMode, TheLeaveSequenceGoesOutOnceAndOnlyAfterARawMode) {
    Terminal t;
    const std::string leave = "\x1b[0m\x1b[?25h";
    SetLeaveFd(t.slave);
    SetLeaveSequence(leave.c_str());
    RestoreTerminal();  // nothing was made raw: nothing of the program's is on the screen
    EXPECT_EQ(t.Received(), "");
    SetLeaveSequence(leave.c_str());
    MakeRaw(t.slave);
    RestoreTerminal();
    RestoreTerminal();
    EXPECT_EQ(t.Received(), leave);
    SetLeaveFd(STDOUT_FILENO);
}

}  // namespace
}  // namespace host
