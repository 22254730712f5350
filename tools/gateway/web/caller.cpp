#include "tools/gateway/web/caller.h"

#include <fcntl.h>
#include <libwebsockets.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tools/gateway/web/server.h"

namespace tools {

namespace {

// Past the limit the library has stopped reading; what it already read may still come, a
// read or so. More than this is a fault.
constexpr std::size_t InputHardLimit = 4 * WebCaller::InputLimit;

}  // namespace

WebCaller::WebCaller(WebServer& server, EventLoop& loop, lws* wsi, CallerPeer peer)
    : server_(server),
      loop_(loop),
      wsi_(wsi),
      peer_(std::move(peer)),
      frame_(LWS_PRE + FrameLimit),
      lingerTimer_(loop),
      closeTimer_(loop) {
    WatchHangUp();
}

WebCaller::~WebCaller() {
    StopWatchingHangUp();
    if (wsi_ != nullptr) server_.Abandon(wsi_);
}

// The library stops watching the socket while it is not to be read, and would not see the
// caller go then. A descriptor of our own for the same socket is watched for the peer's close
// alone: keys not yet read do not hold up a hang-up.
void WebCaller::WatchHangUp() {
    hangUpFd_ = fcntl(lws_get_socket_fd(wsi_), F_DUPFD_CLOEXEC, 3);
    if (hangUpFd_ < 0) return;
    loop_.Watch(hangUpFd_, POLLRDHUP, [this](short revents) {
        if ((revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0 || wsi_ == nullptr) return;
        server_.Abandon(wsi_);
        Closed();
    });
}

void WebCaller::StopWatchingHangUp() {
    if (hangUpFd_ < 0) return;
    loop_.Forget(hangUpFd_);
    close(hangUpFd_);
    hangUpFd_ = -1;
}

CallerTerminal WebCaller::Terminal() const {
    CallerTerminal terminal;
    terminal.type = "xterm.js";
    terminal.settled = true;
    terminal.utf8 = true;
    terminal.columns = 80;
    terminal.rows = 25;
    return terminal;
}

std::size_t WebCaller::Receive(std::string& into, std::size_t max) {
    const std::size_t count = std::min(max, input_.Size());
    into.append(input_.Front().substr(0, count));
    input_.Consume(count);
    if (input_.Size() < InputLimit / 2) Throttle(false);
    return count;
}

void WebCaller::Send(std::string_view bytes) {
    if (wsi_ == nullptr || phase_ != Phase::Open || bytes.empty()) return;
    output_.Append(bytes);
    WantWritable();
}

std::size_t WebCaller::OutputRoom() const {
    if (wsi_ == nullptr || phase_ != Phase::Open || output_.Size() >= OutputLimit) return 0;
    return OutputLimit - output_.Size();
}

void WebCaller::DiscardInput() {
    input_.Clear();
    Throttle(false);
}

void WebCaller::Close(std::chrono::milliseconds linger) {
    if (wsi_ == nullptr || phase_ != Phase::Open) return;
    phase_ = Phase::Flushing;
    // What comes from now on is read and dropped, so that the page's answer to the close is
    // seen.
    input_.Clear();
    Throttle(false);
    lingerTimer_.After(linger, [this] {
        if (wsi_ != nullptr) server_.Kill(wsi_);
    });
    WantWritable();
}

bool WebCaller::Received(std::string_view bytes) {
    bytesIn_ += bytes.size();
    if (phase_ != Phase::Open) return true;
    if (input_.Size() + bytes.size() > InputHardLimit) return false;
    input_.Append(bytes);
    if (input_.Size() >= InputLimit) Throttle(true);
    if (listener_ != nullptr) listener_->OnCallerInput();
    return true;
}

bool WebCaller::Writable() {
    if (wsi_ == nullptr) return false;
    if (output_.Empty()) {
        if (phase_ != Phase::Flushing || closing_) return true;
        // All sent: the WebSocket's closing handshake, begun outside the library's callbacks
        // (a close asked for from this one would go without it).
        closing_ = true;
        closeTimer_.After(std::chrono::milliseconds(0), [this] {
            if (wsi_ != nullptr) server_.CloseNormally(wsi_);
        });
        return true;
    }
    const std::size_t count = std::min(FrameLimit, output_.Size());
    std::memcpy(frame_.data() + LWS_PRE, output_.Front().data(), count);
    if (lws_write(wsi_, frame_.data() + LWS_PRE, count, LWS_WRITE_BINARY) <
        static_cast<int>(count)) {
        return false;
    }
    output_.Consume(count);
    bytesOut_ += count;
    // More to send, or, closing, the close itself.
    if (!output_.Empty() || phase_ == Phase::Flushing) WantWritable();
    if (phase_ == Phase::Open && listener_ != nullptr) listener_->OnCallerRoom();
    return true;
}

void WebCaller::Closed() {
    if (wsi_ == nullptr) return;
    wsi_ = nullptr;
    StopWatchingHangUp();
    input_.Clear();
    output_.Clear();
    lingerTimer_.Cancel();
    closeTimer_.Cancel();
    if (listener_ != nullptr) listener_->OnCallerGone();
}

void WebCaller::WantWritable() {
    if (wsi_ == nullptr) return;
    lws_callback_on_writable(wsi_);
    server_.Kick();
}

void WebCaller::Throttle(bool stop) {
    if (wsi_ == nullptr || throttled_ == stop) return;
    throttled_ = stop;
    lws_rx_flow_control(wsi_, stop ? 0 : 1);
    server_.Kick();
}

}  // namespace tools
