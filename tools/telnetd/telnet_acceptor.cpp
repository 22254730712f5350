#include "tools/telnetd/telnet_acceptor.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/telnetd/telnet_caller.h"

namespace tools {

namespace {

using namespace std::chrono_literals;

// Accepted per wakeup, so that a storm on one port leaves time for the callers in.
constexpr int AcceptBurst = 32;
// Out of descriptors: accepting rests this long, and says so at most once a minute.
constexpr auto FullPause = 250ms;
constexpr auto WarningEvery = 60s;
constexpr int CallerSendBuffer = 64 * 1024;
constexpr int CallerReceiveBuffer = 32 * 1024;

}  // namespace

void PrepareCallerSocket(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    SetCallerBuffers(fd);
}

void SetCallerBuffers(int fd) {
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &CallerSendBuffer, sizeof CallerSendBuffer);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &CallerReceiveBuffer, sizeof CallerReceiveBuffer);
}

TelnetAcceptor::TelnetAcceptor(EventLoop& loop, std::vector<ListeningSocket> sockets,
                               const TelnetSettings& settings, const GatewayLog& log,
                               Arrival arrival)
    : loop_(loop),
      sockets_(std::move(sockets)),
      settings_(settings),
      log_(log),
      arrival_(std::move(arrival)),
      pause_(loop) {
    WatchAll();
}

TelnetAcceptor::~TelnetAcceptor() {
    Stop();
}

void TelnetAcceptor::WatchAll() {
    for (const ListeningSocket& socket : sockets_) {
        const int fd = socket.fd;
        loop_.Watch(fd, POLLIN, [this, fd](short) { Accept(fd); });
    }
}

void TelnetAcceptor::Stop() {
    pause_.Cancel();
    for (const ListeningSocket& socket : sockets_) {
        loop_.Forget(socket.fd);
        close(socket.fd);
    }
    sockets_.clear();
}

void TelnetAcceptor::Pause() {
    for (const ListeningSocket& socket : sockets_) loop_.Forget(socket.fd);
    pause_.After(FullPause, [this] { WatchAll(); });
}

void TelnetAcceptor::Accept(int listener) {
    for (int i = 0; i < AcceptBurst; ++i) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                const auto now = EventLoop::Clock::now();
                if (now - lastWarning_ >= WarningEvery) {
                    lastWarning_ = now;
                    log_.Warning(std::string("cannot accept callers: ") + std::strerror(errno) +
                                 "; raise the limit on open files (LimitNOFILE=) or lower --nodes");
                }
                Pause();
            }
            return;  // EAGAIN: all taken; ECONNABORTED and the like: that one is gone
        }
        // One that has hung up while it waited in the queue (a connect-and-close storm) is
        // not worth a node and a door.
        pollfd gone{fd, POLLRDHUP, 0};
        if (poll(&gone, 1, 0) > 0 && (gone.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            close(fd);
            continue;
        }
        PrepareCallerSocket(fd);
        arrival_(std::make_unique<TelnetCaller>(loop_, fd, PeerOf(fd, "telnet"), settings_));
        if (sockets_.empty()) return;  // the arrival stopped us
    }
}

}  // namespace tools
