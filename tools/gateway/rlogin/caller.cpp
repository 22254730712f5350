#include "tools/gateway/rlogin/caller.h"

#include <sys/socket.h>

#include "tools/gateway/core/terminal_ansi.h"

namespace tools {

namespace {

// The server's urgent byte asking for the window size (TIOCPKT_WINDOW).
constexpr char WindowRequest = '\x80';

// The board logged its caller in under the name; it is in the caller's character set.
CallerPeer WithLogin(CallerPeer peer, const RloginLogin& login) {
    peer.login = {.name = login.name, .utf8 = false, .vouched = true, .board = login.board};
    return peer;
}

}  // namespace

RloginCaller::RloginCaller(EventLoop& loop, int fd, CallerPeer peer, RloginLogin login,
                           std::size_t handshake, std::string_view early)
    : SocketLink(loop, fd, WithLogin(std::move(peer), login), QueueLimit),
      login_(std::move(login)),
      handshake_(handshake) {
    // Sent before the window size was asked for: the caller's, whatever they hold.
    keys_.Append(early.substr(0, QueueLimit));
    // The handshake's answer comes before anything else the caller gets; a fresh socket takes
    // it at once, and then the request, which the client reads apart from the stream.
    if (SendNow(std::string_view("\0", 1), 0)) {
        windowAsked_ = SendNow(std::string_view(&WindowRequest, 1), MSG_OOB);
    } else {
        wire_.Push('\0');
    }
    Begin();
}

CallerTerminal RloginCaller::Terminal() const {
    CallerTerminal terminal;
    terminal.type = login_.terminal;
    terminal.settled = true;
    terminal.ansi = AnsiOfType(login_.terminal);
    terminal.speed = login_.speed;
    terminal.columns = window_.Columns();
    terminal.rows = window_.Rows();
    return terminal;
}

void RloginCaller::FromWire(std::string_view bytes) {
    if (windowAsked_) {
        window_.Feed(bytes, keys_);
    } else {
        keys_.Append(bytes);
    }
}

}  // namespace tools
