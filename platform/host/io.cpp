#include "platform/host/io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace host {

WriteResult WriteAll(int fd, const void* data, std::size_t size, bool (*giveUp)()) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (giveUp != nullptr && giveUp()) return WriteResult::PeerGone;
        const ssize_t n = ::write(fd, p, size);
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, 1000) < 0 && errno != EINTR) return WriteResult::Failed;
            if ((pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return WriteResult::PeerGone;
            continue;
        }
        if (n < 0 && (errno == EPIPE || errno == EIO || errno == ECONNRESET))
            return WriteResult::PeerGone;
        return WriteResult::Failed;
    }
    return WriteResult::Done;
}

bool HangUpPending(int fd) {
    pollfd pfd{fd, POLLRDHUP, 0};
    int r;
    do r = ::poll(&pfd, 1, 0);
    while (r < 0 && errno == EINTR);
    return r > 0 && (pfd.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

Readiness PollInput(int fd, int outFd, bool* readerGone) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {outFd, 0, 0}};
    const nfds_t count = outFd >= 0 && outFd != fd ? 2 : 1;
    int r;
    do r = ::poll(fds, count, 0);
    while (r < 0 && errno == EINTR);
    if (count == 2 && readerGone != nullptr &&
        (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        *readerGone = true;
    const pollfd& pfd = fds[0];
    if (r <= 0) return Readiness::Nothing;
    // Data that came before a hang-up is still read before the end is seen.
    if ((pfd.revents & POLLIN) != 0) return Readiness::Readable;
    if ((pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Readiness::Closed;
    return Readiness::Nothing;
}

}  // namespace host
