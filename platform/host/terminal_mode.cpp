#include "platform/host/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace host {

namespace {

struct Saved {
    int fd = -1;
    termios settings{};
};

// stdin and stdout, which may be two terminals.
constexpr int SavedLimit = 4;
Saved SavedModes[SavedLimit];
int SavedCount = 0;
char Leave[64] = {};
int LeaveFd = STDOUT_FILENO;
volatile std::sig_atomic_t Restoring = 0;

}  // namespace

namespace {

void Raw(int fd, bool line) {
    termios t{};
    if (::isatty(fd) == 0 || ::tcgetattr(fd, &t) != 0) return;
    if (SavedCount < SavedLimit) {
        SavedModes[SavedCount].fd = fd;
        SavedModes[SavedCount].settings = t;
        ++SavedCount;
    }
    // cfmakeraw leaves the speed alone.
    ::cfmakeraw(&t);
    if (line) {
        t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
        t.c_cflag |= CLOCAL | CREAD;
    }
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

void MakeRaw(int fd) {
    Raw(fd, false);
}

void MakeRawLine(int fd) {
    Raw(fd, true);
}

void SetLeaveFd(int fd) {
    LeaveFd = fd;
}

void SetLeaveSequence(const char* text) {
    std::strncpy(Leave, text, sizeof Leave - 1);
    Leave[sizeof Leave - 1] = '\0';
}

void RestoreTerminal() {
    if (Restoring != 0) return;
    Restoring = 1;
    const std::size_t n = std::strlen(Leave);
    if (n > 0 && SavedCount > 0) {
        // The painted screen went to stdout; nothing else writes there in that mode.
        const ssize_t ignored = ::write(LeaveFd, Leave, n);
        (void)ignored;
    }
    Leave[0] = '\0';
    // Latest first, so that the same terminal saved twice ends as it was found.
    while (SavedCount > 0) {
        --SavedCount;
        ::tcsetattr(SavedModes[SavedCount].fd, TCSADRAIN, &SavedModes[SavedCount].settings);
    }
    Restoring = 0;
}

}  // namespace host
