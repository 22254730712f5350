#include "tools/launcher/caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/sysop_log.h"

namespace tools {
namespace {

constexpr int UnavailableWaitMs = 2000;

// A caller can be behind it: a terminal, a pipe or a socket.
bool CanCarryACaller(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    return isatty(fd) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Returns after `ms`, or as soon as either side of the line hangs up. Keys the caller types
// meanwhile stay unread, for the board.
void StayWhileCallerIsThere(const CallerLine& line, int ms) {
    if (!CanCarryACaller(line.in) || !CanCarryACaller(line.out)) return;
    pollfd fds[2] = {{line.in, POLLRDHUP, 0}, {line.out, 0, 0}};
    const nfds_t count = line.out == line.in ? 1 : 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        const int ready = poll(fds, count, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return;
        if (ready > 0) return;  // a hang-up (or an error) on either side: nobody to show
    }
}

}  // namespace

bool Inherited(int handle) {
    return handle >= 0 && fcntl(handle, F_GETFD) >= 0;
}

bool InheritedSocket(int handle) {
    struct stat st {};
    return handle >= 0 && fstat(handle, &st) == 0 && S_ISSOCK(st.st_mode);
}

void PutOnStandardIo(CallerLine& line) {
    const auto fail = [] {
        throw std::runtime_error("cannot put the caller's line on standard input/output: " +
                                 std::string(std::strerror(errno)));
    };
    for (const int fd : {line.in, line.out}) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0) fail();
        if ((flags & O_NONBLOCK) != 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) fail();
    }
    const int from[] = {line.in, line.out};
    const int to[] = {STDIN_FILENO, STDOUT_FILENO};
    for (int i = 0; i < 2; ++i) {
        if (from[i] != to[i] && dup2(from[i], to[i]) < 0) fail();
    }
    // One descriptor for both directions (a socket, a terminal) is closed once: a second
    // close would hit whatever took its number meanwhile.
    if (line.in > STDERR_FILENO) close(line.in);
    if (line.out > STDERR_FILENO && line.out != line.in) close(line.out);
    line = CallerLine{};
}

bool ErrorsReachCaller(const CallerLine& line) {
    return base::SameOpenFile(STDERR_FILENO, line.in) ||
           base::SameOpenFile(STDERR_FILENO, line.out);
}

void TellCallerUnavailable(const CallerLine& line) {
    std::size_t done = 0;
    const std::size_t size = sizeof DoorUnavailableLine - 1;
    while (done < size) {
        pollfd pfd{line.out, POLLOUT, 0};
        if (poll(&pfd, 1, UnavailableWaitMs) <= 0 || (pfd.revents & POLLOUT) == 0) return;
        const ssize_t n =
            send(line.out, DoorUnavailableLine + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        // Not a socket: a terminal or a pipe, written plainly (SIGPIPE is ignored).
        const ssize_t written = n < 0 && errno == ENOTSOCK
                                    ? write(line.out, DoorUnavailableLine + done, size - done)
                                    : n;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
    StayWhileCallerIsThere(line, UnavailableShownMs);
}

}  // namespace tools
