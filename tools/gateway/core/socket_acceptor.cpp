#include "tools/gateway/core/socket_acceptor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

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

// The numeric address and port of either end of a connected socket.
CallerPeer EndOf(int fd, bool peerEnd) {
    CallerPeer end;
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    auto* address = reinterpret_cast<sockaddr*>(&storage);
    if ((peerEnd ? getpeername(fd, address, &length) : getsockname(fd, address, &length)) != 0) {
        end.address = "unknown";
        return end;
    }
    char text[INET6_ADDRSTRLEN] = "";
    if (storage.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        end.port = ntohs(v4->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        } else {
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        }
        end.port = ntohs(v6->sin6_port);
    } else {
        std::strcpy(text, "local");
    }
    end.address = text;
    return end;
}

}  // namespace

CallerPeer PeerOf(int fd, std::string via) {
    CallerPeer peer = EndOf(fd, true);
    peer.via = std::move(via);
    return peer;
}

std::string LocalAddressOf(int fd) {
    return EndOf(fd, false).address;
}

void PrepareCallerSocket(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot make a caller's connection non-blocking");
    }
    SetCallerBuffers(fd);
    // A screen's last segment goes at once, not when the caller's delayed acknowledgement of
    // the one before it comes (Nagle's algorithm would hold it some 40 ms). A socket that is
    // not TCP (inetd's may be a Unix socket) has no such option and no need of it.
    const int on = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 && errno != EOPNOTSUPP) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot have a caller's screen sent without delay");
    }
}

void SetCallerBuffers(int fd) {
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &CallerSendBuffer, sizeof CallerSendBuffer) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &CallerReceiveBuffer, sizeof CallerReceiveBuffer) !=
            0) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot bound the kernel's buffers of a caller's connection");
    }
}

SocketAcceptor::SocketAcceptor(EventLoop& loop, std::vector<ListeningSocket> sockets,
                               const GatewayLog& log, Arrival arrival)
    : loop_(loop),
      sockets_(std::move(sockets)),
      log_(log),
      arrival_(std::move(arrival)),
      pause_(loop) {
    WatchAll();
}

SocketAcceptor::~SocketAcceptor() {
    Stop();
}

void SocketAcceptor::WatchAll() {
    for (const ListeningSocket& socket : sockets_) {
        const int fd = socket.fd;
        loop_.Watch(fd, POLLIN, [this, fd](short) { Accept(fd); });
    }
}

void SocketAcceptor::Stop() {
    pause_.Cancel();
    for (const ListeningSocket& socket : sockets_) {
        loop_.Forget(socket.fd);
        close(socket.fd);
    }
    sockets_.clear();
}

void SocketAcceptor::Pause() {
    for (const ListeningSocket& socket : sockets_) loop_.Forget(socket.fd);
    pause_.After(FullPause, [this] { WatchAll(); });
}

void SocketAcceptor::Accept(int listener) {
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
        try {
            PrepareCallerSocket(fd);
        } catch (const std::system_error& fault) {
            log_.Warning(std::string(fault.what()) + "; the caller is let go");
            close(fd);
            continue;
        }
        arrival_(fd);
        if (sockets_.empty()) return;  // the arrival stopped us
    }
}

}  // namespace tools
