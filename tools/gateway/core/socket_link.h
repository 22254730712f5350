// A caller's connection on a stream socket, for a transport whose protocol is a filter
// between the bytes on the wire and the caller's keys and screen (telnet, rlogin). It reads
// the socket only while the transport has room, writes while bytes wait, and closes
// gracefully: what is queued goes first, then FIN, and the socket is drained before it is
// closed, so the last line is not lost to a reset. The transport says how bytes are turned
// each way and where they wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "tools/common/events/byte_queue.h"
#include "tools/common/events/loop.h"
#include "tools/gateway/core/caller_link.h"

namespace tools {

class SocketLink : public CallerLink {
  public:
    // Bytes the transport is given at most at once, either way.
    static constexpr std::size_t Chunk = 4096;

    ~SocketLink() override;
    SocketLink(const SocketLink&) = delete;
    SocketLink& operator=(const SocketLink&) = delete;

    void SetListener(Listener* listener) override { listener_ = listener; }
    const CallerPeer& Peer() const override { return peer_; }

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

  protected:
    // Takes `fd`, a connected socket, non-blocking (see PrepareCallerSocket). The wire's
    // queue takes no more of the gateway's bytes once it holds `wireLimit`. The transport's
    // constructor calls Begin once it is ready.
    SocketLink(EventLoop& loop, int fd, CallerPeer peer, std::size_t wireLimit);
    void Begin();
    // Writes `bytes` on the socket now, as urgent data with MSG_OOB in `flags`; false when
    // the socket did not take them all.
    bool SendNow(std::string_view bytes, int flags);

    // The transport's side. Keys for the gateway, decoded, and bytes for the wire, encoded.
    virtual ByteQueue& Keys() = 0;
    virtual const ByteQueue& Keys() const = 0;
    virtual ByteQueue& Wire() = 0;
    virtual const ByteQueue& Wire() const = 0;
    // Whether the socket may be read: every queue a read can fill has room for a chunk.
    virtual bool CanRead() const = 0;
    // A chunk read from the socket, and one of the gateway's for the wire.
    virtual void FromWire(std::string_view bytes) = 0;
    virtual void ToWire(std::string_view bytes) = 0;
    // The peer broke the protocol beyond repair: the connection is dropped.
    virtual bool Broken() const { return false; }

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
    std::size_t wireLimit_;
    Listener* listener_ = nullptr;
    Phase phase_ = Phase::Open;
    ScopedTimer lingerTimer_;
    std::uint64_t bytesIn_ = 0;
    std::uint64_t bytesOut_ = 0;
};

}  // namespace tools
