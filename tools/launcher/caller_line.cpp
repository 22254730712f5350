#include "tools/launcher/caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/sysop_log.h"

namespace tools {
namespace {

constexpr int UnavailableWaitMs = 2000;

}  // namespace

bool Inherited(int handle) {
    return handle >= 0 && fcntl(handle, F_GETFD) >= 0;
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
    const std::size_t size = sizeof UnavailableLine - 1;
    while (done < size) {
        pollfd pfd{line.out, POLLOUT, 0};
        if (poll(&pfd, 1, UnavailableWaitMs) <= 0 || (pfd.revents & POLLOUT) == 0) return;
        const ssize_t n =
            send(line.out, UnavailableLine + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        // Not a socket: a terminal or a pipe, written plainly (SIGPIPE is ignored).
        const ssize_t written =
            n < 0 && errno == ENOTSOCK ? write(line.out, UnavailableLine + done, size - done) : n;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace tools
