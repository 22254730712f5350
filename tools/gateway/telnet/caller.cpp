#include "tools/gateway/telnet/caller.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tools {

namespace {

constexpr std::size_t Chunk = TelnetFilter::ChunkLimit;

}  // namespace

TelnetCaller::TelnetCaller(EventLoop& loop, int fd, CallerPeer peer, const TelnetSettings& settings)
    : loop_(loop), fd_(fd), peer_(std::move(peer)), filter_(settings), lingerTimer_(loop) {
    loop_.Watch(fd_, 0, [this](short revents) { OnReady(revents); });
    Watch();
}

TelnetCaller::~TelnetCaller() {
    if (fd_ >= 0) {
        loop_.Forget(fd_);
        close(fd_);
    }
}

CallerTerminal TelnetCaller::Terminal() const {
    const TelnetTerminal& told = filter_.Terminal();
    CallerTerminal terminal;
    terminal.type = told.type;
    terminal.settled = told.typeAnswered;
    terminal.columns = told.columns;
    terminal.rows = told.rows;
    return terminal;
}

std::size_t TelnetCaller::Receive(std::string& into, std::size_t max) {
    ByteQueue& keys = filter_.ToDoor();
    const std::size_t count = std::min(max, keys.Size());
    into.append(keys.Front().substr(0, count));
    keys.Consume(count);
    Watch();
    return count;
}

void TelnetCaller::Send(std::string_view bytes) {
    if (phase_ != Phase::Open) return;
    for (std::size_t at = 0; at < bytes.size(); at += Chunk) {
        filter_.FromDoor(bytes.substr(at, Chunk));
    }
    Watch();
}

std::size_t TelnetCaller::OutputRoom() const {
    const std::size_t queued = filter_.ToPeer().Size();
    if (phase_ != Phase::Open || queued >= TelnetFilter::QueueLimit) return 0;
    return TelnetFilter::QueueLimit - queued;
}

std::size_t TelnetCaller::Unsent() const {
    return filter_.ToPeer().Size();
}

void TelnetCaller::DiscardInput() {
    filter_.ToDoor().Clear();
    Watch();
}

void TelnetCaller::DiscardOutput() {
    filter_.ToPeer().Clear();
    Watch();
}

void TelnetCaller::Close(std::chrono::milliseconds linger) {
    if (fd_ < 0 || phase_ != Phase::Open) return;
    phase_ = Phase::Flushing;
    filter_.ToDoor().Clear();
    lingerTimer_.After(linger, [this] { Finish(); });
    if (filter_.ToPeer().Empty()) {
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

void TelnetCaller::Watch() {
    if (fd_ < 0) return;
    // The peer's FIN is seen at once, even behind keys not yet read: a hang-up is not held up
    // by what the caller typed before it.
    short events = POLLRDHUP;
    if (phase_ == Phase::Draining || (phase_ == Phase::Open && filter_.CanTakeFromPeer())) {
        events |= POLLIN;
    }
    if (phase_ != Phase::Draining && !filter_.ToPeer().Empty()) events |= POLLOUT;
    loop_.SetEvents(fd_, events);
}

void TelnetCaller::OnReady(short revents) {
    if ((revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        // Hung up (or, closing, the peer's answer to our FIN): keys not yet read are dropped.
        Finish();
        return;
    }
    if ((revents & POLLOUT) != 0) WriteSocket();
    if (fd_ >= 0 && (revents & POLLIN) != 0) ReadSocket();
    Watch();
}

void TelnetCaller::ReadSocket() {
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
    filter_.FromPeer({buffer, static_cast<std::size_t>(n)});
    if (filter_.Failed()) {
        Finish();
        return;
    }
    if (listener_ == nullptr) return;
    const CallerTerminal after = Terminal();
    if (after.type != before.type || after.settled != before.settled ||
        after.columns != before.columns || after.rows != before.rows) {
        listener_->OnCallerTerminal();
    }
    // Also when all of it was negotiation: its answers wait for the caller too.
    listener_->OnCallerInput();
}

void TelnetCaller::WriteSocket() {
    ByteQueue& out = filter_.ToPeer();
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

void TelnetCaller::Finish() {
    if (fd_ < 0) return;
    loop_.Forget(fd_);
    close(fd_);
    fd_ = -1;
    lingerTimer_.Cancel();
    filter_.ToDoor().Clear();
    filter_.ToPeer().Clear();
    phase_ = Phase::Draining;
    if (listener_ != nullptr) listener_->OnCallerGone();
}

}  // namespace tools
