// A caller who came by the web page: one WebSocket, served by libwebsockets on the web
// server's loop. The page sends the caller's keys as messages and gets the screen, already
// UTF-8, as binary messages that its terminal decodes as a stream. Both ways are bounded: the
// socket is not read while the keys queued are many, and the gateway keeps to OutputRoom. A
// hang-up is seen at once, also while the socket is not read.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/events/byte_queue.h"
#include "tools/common/events/loop.h"
#include "tools/gateway/core/caller_link.h"

struct lws;

namespace tools {

class WebServer;

class WebCaller final : public CallerLink {
  public:
    // Keys queued past this stop the reading of the socket.
    static constexpr std::size_t InputLimit = 4 * 1024;
    static constexpr std::size_t OutputLimit = 16 * 1024;
    // One message to the page holds at most this much.
    static constexpr std::size_t FrameLimit = 8 * 1024;

    WebCaller(WebServer& server, EventLoop& loop, lws* wsi, CallerPeer peer);
    ~WebCaller() override;
    WebCaller(const WebCaller&) = delete;
    WebCaller& operator=(const WebCaller&) = delete;

    void SetListener(Listener* listener) override { listener_ = listener; }
    const CallerPeer& Peer() const override { return peer_; }
    CallerTerminal Terminal() const override;

    std::size_t Receive(std::string& into, std::size_t max) override;
    void Send(std::string_view bytes) override;
    std::size_t OutputRoom() const override;
    std::size_t Unsent() const override { return output_.Size(); }
    void DiscardInput() override;
    void DiscardOutput() override { output_.Clear(); }
    std::uint64_t BytesIn() const override { return bytesIn_; }
    std::uint64_t BytesOut() const override { return bytesOut_; }
    void Close(std::chrono::milliseconds linger) override;
    bool Finished() const override { return wsi_ == nullptr; }

    // From the server's callbacks for this WebSocket.
    // A piece of a message from the page; false: more than can be taken, the socket closes.
    bool Received(std::string_view bytes);
    // The socket can take a message; false: it is to close now.
    bool Writable();
    // The socket is gone; nothing more happens on it.
    void Closed();

  private:
    enum class Phase { Open, Flushing };

    void WantWritable();
    void Throttle(bool stop);
    void WatchHangUp();
    void StopWatchingHangUp();

    WebServer& server_;
    EventLoop& loop_;
    lws* wsi_;  // null once closed; the server is used only while it is set
    CallerPeer peer_;
    Listener* listener_ = nullptr;
    Phase phase_ = Phase::Open;
    ByteQueue input_;
    ByteQueue output_;
    std::vector<unsigned char> frame_;
    bool throttled_ = false;
    bool closing_ = false;  // all sent: the WebSocket's close is on its way
    int hangUpFd_ = -1;     // the socket, watched for the peer's close on the gateway's loop
    ScopedTimer lingerTimer_;
    ScopedTimer closeTimer_;
    std::uint64_t bytesIn_ = 0;
    std::uint64_t bytesOut_ = 0;
};

}  // namespace tools
