// A caller who came by telnet: a connected socket on the event loop, the shared telnet
// filter between it and the gateway. It reads the socket only while the filter has room,
// writes while it holds bytes, and closes gracefully (what is queued goes first, then FIN,
// and the socket is drained before it is closed, so the last line is not lost to a reset).
#pragma once

#include "tools/common/events/loop.h"
#include "tools/common/telnet/filter.h"
#include "tools/gateway/core/caller_link.h"

namespace tools {

class TelnetCaller final : public CallerLink {
  public:
    // Takes `fd`, a connected socket, non-blocking (see PrepareCallerSocket).
    TelnetCaller(EventLoop& loop, int fd, CallerPeer peer, const TelnetSettings& settings);
    ~TelnetCaller() override;
    TelnetCaller(const TelnetCaller&) = delete;
    TelnetCaller& operator=(const TelnetCaller&) = delete;

    void SetListener(Listener* listener) override { listener_ = listener; }
    const CallerPeer& Peer() const override { return peer_; }
    CallerTerminal Terminal() const override;

    std::size_t Receive(std::string& into, std::size_t max) override;
    void Send(std::string_view bytes) override;
    std::size_t OutputRoom() const override;
    std::size_t Unsent() const override;
    void DiscardInput() override;
    void DiscardOutput() override;
    std::uint64_t BytesIn() const override { return bytesIn_; }
    std::uint64_t BytesOut() const override { return bytesOut_; }
    void Close(std::chrono::milliseconds linger) override;
    bool Finished() const override { return fd_ < 0; }

  private:
    enum class Phase { Open, Flushing, Draining };

    void OnReady(short revents);
    void ReadSocket();
    void WriteSocket();
    void Watch();
    void Finish();

    EventLoop& loop_;
    int fd_;
    CallerPeer peer_;
    TelnetFilter filter_;
    Listener* listener_ = nullptr;
    Phase phase_ = Phase::Open;
    ScopedTimer lingerTimer_;
    std::uint64_t bytesIn_ = 0;
    std::uint64_t bytesOut_ = 0;
};

}  // namespace tools
