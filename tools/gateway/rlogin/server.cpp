#include "tools/gateway/rlogin/server.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tools/gateway/core/call.h"
#include "tools/gateway/rlogin/caller.h"

namespace tools {

namespace {

// A handshake is at most a few hundred bytes; what a read brings past its end is the
// caller's first keys, kept for the door.
constexpr std::size_t ReadSize = 1024;

}  // namespace

struct RloginServer::Pending {
    Pending(EventLoop& loop, int socket, CallerPeer who)
        : fd(socket), peer(std::move(who)), timer(loop) {}
    int fd;
    CallerPeer peer;
    RloginHandshake handshake;
    std::size_t taken = 0;  // the handshake's bytes so far
    ScopedTimer timer;
};

RloginServer::RloginServer(EventLoop& loop, std::vector<ListeningSocket> sockets,
                           RloginSettings settings, const GatewayLog& log, CallerArrival admit)
    : loop_(loop),
      settings_(std::move(settings)),
      log_(log),
      admit_(std::move(admit)),
      acceptor_(loop, std::move(sockets), log, [this](int fd) { Arrived(fd); }) {}

RloginServer::~RloginServer() {
    Stop();
}

std::vector<AddressRange> RloginServer::Loopback() {
    std::vector<AddressRange> ranges(2);
    std::string ignored;
    AddressRange::Parse("127.0.0.0/8", ranges[0], ignored);
    AddressRange::Parse("::1", ranges[1], ignored);
    return ranges;
}

void RloginServer::Stop() {
    acceptor_.Stop();
    while (!pending_.empty()) Drop(*pending_.front());
}

bool RloginServer::Allowed(const std::string& address) const {
    return std::any_of(settings_.from.begin(), settings_.from.end(),
                       [&](const AddressRange& range) { return range.Contains(address); });
}

bool RloginServer::TagListed(const std::string& tag) const {
    return settings_.tags.empty() ||
           std::find(settings_.tags.begin(), settings_.tags.end(), tag) != settings_.tags.end();
}

void RloginServer::Refuse(const CallerPeer& peer, const std::string& why) const {
    log_.Warning("refused " + PeerFields(peer) + " (" + why + ")");
}

void RloginServer::Arrived(int fd) {
    CallerPeer peer = PeerOf(fd, "rlogin");
    if (!Allowed(peer.address)) {
        Refuse(peer, "not an address --rlogin-from names");
        close(fd);
        return;
    }
    if (pending_.size() >= PendingLimit) {
        Refuse(peer, std::to_string(PendingLimit) + " rlogin handshakes under way already");
        close(fd);
        return;
    }
    pending_.push_back(std::make_unique<Pending>(loop_, fd, std::move(peer)));
    Pending& pending = *pending_.back();
    pending.timer.After(HandshakeLimit, [this, &pending] {
        Refuse(pending.peer,
               "no complete handshake within " + std::to_string(HandshakeLimit.count()) + " s");
        Drop(pending);
    });
    loop_.Watch(fd, POLLIN, [this, &pending](short) { OnReadable(pending); });
}

void RloginServer::OnReadable(Pending& pending) {
    char buffer[ReadSize];
    const ssize_t n = read(pending.fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        Refuse(pending.peer, "closed during the handshake");
        Drop(pending);
        return;
    }
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    std::size_t taken = 0;
    const RloginHandshake::State state = pending.handshake.Feed(bytes, taken);
    pending.taken += taken;
    if (state == RloginHandshake::State::Reading) return;
    if (state == RloginHandshake::State::Failed) {
        Refuse(pending.peer, pending.handshake.Fault());
        Drop(pending);
        return;
    }
    RloginLogin login = pending.handshake.Login();
    if (!TagListed(login.board)) {
        pending.peer.login.board = login.board;
        Refuse(pending.peer, login.board.empty()
                                 ? "no board's tag; --rlogin-tags lists those let in"
                                 : "a tag --rlogin-tags does not list");
        Drop(pending);
        return;
    }
    // The connection is the caller's link from here on.
    const int fd = pending.fd;
    CallerPeer peer = std::move(pending.peer);
    loop_.Forget(fd);
    pending.fd = -1;
    const std::size_t handshake = pending.taken;
    Drop(pending);
    admit_(std::make_unique<RloginCaller>(loop_, fd, std::move(peer), std::move(login), handshake,
                                          bytes.substr(taken)));
}

void RloginServer::Drop(Pending& pending) {
    if (pending.fd >= 0) {
        loop_.Forget(pending.fd);
        close(pending.fd);
    }
    pending_.remove_if([&](const auto& entry) { return entry.get() == &pending; });
}

}  // namespace tools
