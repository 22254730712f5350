#include "tools/gateway/core/socket_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tools {

SocketLink::SocketLink(EventLoop& loop, int fd, CallerPeer peer, std::size_t wireLimit)
    : loop_(loop), fd_(fd), peer_(std::move(peer)), wireLimit_(wireLimit), lingerTimer_(loop) {}

SocketLink::~SocketLink() {
    if (fd_ >= 0) {
        loop_.Forget(fd_);
        close(fd_);
    }
}

void SocketLink::Begin() {
    loop_.Watch(fd_, 0, [this](short revents) { OnReady(revents); });
    Watch();
}

bool SocketLink::SendNow(std::string_view bytes, int flags) {
    if (fd_ < 0) return false;
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), flags | MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) bytesOut_ += static_cast<std::uint64_t>(n);
    return n == static_cast<ssize_t>(bytes.size());
}

std::size_t SocketLink::Receive(std::string& into, std::size_t max) {
    ByteQueue& keys = Keys();
    const std::size_t count = std::min(max, keys.Size());
    into.append(keys.Front().substr(0, count));
    keys.Consume(count);
    Watch();
    return count;
}

void SocketLink::Send(std::string_view bytes) {
    if (phase_ != Phase::Open) return;
    for (std::size_t at = 0; at < bytes.size(); at += Chunk) ToWire(bytes.substr(at, Chunk));
    Watch();
}

std::size_t SocketLink::OutputRoom() const {
    const std::size_t queued = Wire().Size();
    if (phase_ != Phase::Open || queued >= wireLimit_) return 0;
    return wireLimit_ - queued;
}

std::size_t SocketLink::Unsent() const {
    return Wire().Size();
}

void SocketLink::DiscardInput() {
    Keys().Clear();
    Watch();
}

void SocketLink::DiscardOutput() {
    Wire().Clear();
    Watch();
}

void SocketLink::Close(std::chrono::milliseconds linger) {
    if (fd_ < 0 || phase_ != Phase::Open) return;
    phase_ = Phase::Flushing;
    Keys().Clear();
    lingerTimer_.After(linger, [this] { Finish(); });
    if (Wire().Empty()) {
        // Nothing to send: FIN now, and the socket is drained until the peer closes. A
        // connection that takes no FIN is gone already.
        phase_ = Phase::Draining;
        if (shutdown(fd_, SHUT_WR) != 0) {
            Finish();
            return;
        }
    }
    Watch();
}

void SocketLink::Watch() {
    if (fd_ < 0) return;
    // The peer's FIN is seen at once, even behind keys not yet read: a hang-up is not held up
    // by what the caller typed before it.
    short events = POLLRDHUP;
    if (phase_ == Phase::Draining || (phase_ == Phase::Open && CanRead())) events |= POLLIN;
    if (phase_ != Phase::Draining && !Wire().Empty()) events |= POLLOUT;
    loop_.SetEvents(fd_, events);
}

void SocketLink::OnReady(short revents) {
    if ((revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        // Hung up (or, closing, the peer's answer to our FIN): keys not yet read are dropped.
        Finish();
        return;
    }
    if ((revents & POLLOUT) != 0) WriteSocket();
    if (fd_ >= 0 && (revents & POLLIN) != 0) ReadSocket();
    Watch();
}

void SocketLink::ReadSocket() {
    char buffer[Chunk];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        Finish();
        return;
    }
    bytesIn_ += static_cast<std::uint64_t>(n);
    if (phase_ != Phase::Open) return;  // a closing link reads only to drain
    const CallerTerminal before = Terminal();
    FromWire({buffer, static_cast<std::size_t>(n)});
    if (Broken()) {
        Finish();
        return;
    }
    if (listener_ == nullptr) return;
    if (Terminal() != before) listener_->OnCallerTerminal();
    // Also when all of it was protocol: its answers wait for the caller too.
    listener_->OnCallerInput();
}

void SocketLink::WriteSocket() {
    ByteQueue& out = Wire();
    const std::string_view bytes = out.Front();
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Finish();
        return;
    }
    out.Consume(static_cast<std::size_t>(n));
    bytesOut_ += static_cast<std::uint64_t>(n);
    if (phase_ == Phase::Flushing && out.Empty()) {
        phase_ = Phase::Draining;
        if (shutdown(fd_, SHUT_WR) != 0) {
            Finish();
            return;
        }
    }
    if (phase_ == Phase::Open && listener_ != nullptr) listener_->OnCallerRoom();
}

void SocketLink::Finish() {
    if (fd_ < 0) return;
    loop_.Forget(fd_);
    close(fd_);
    fd_ = -1;
    lingerTimer_.Cancel();
    Keys().Clear();
    Wire().Clear();
    phase_ = Phase::Draining;
    if (listener_ != nullptr) listener_->OnCallerGone();
}

}  // namespace tools
