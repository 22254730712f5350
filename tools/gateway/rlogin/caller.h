// A caller a board linked in by rlogin, once the handshake is read (RloginServer): the
// handshake is answered with its NUL and the window size asked for (urgent data, as RFC
// 1282 has it), and from then on the stream is the caller's bytes as they are, the window
// size controls cut out and read as a telnet caller's NAWS.
#pragma once

#include <string_view>

#include "tools/common/events/byte_queue.h"
#include "tools/common/events/loop.h"
#include "tools/gateway/core/socket_link.h"
#include "tools/gateway/rlogin/handshake.h"
#include "tools/gateway/rlogin/window_size.h"

namespace tools {

class RloginCaller final : public SocketLink {
  public:
    // Each way, bytes queue up to this.
    static constexpr std::size_t QueueLimit = 16 * 1024;

    // Takes `fd`, a connected socket, non-blocking; `handshake` bytes were read from it for
    // the handshake, and `early` is what the board sent after it before it was answered (the
    // caller's first keys).
    RloginCaller(EventLoop& loop, int fd, CallerPeer peer, RloginLogin login, std::size_t handshake,
                 std::string_view early);

    CallerTerminal Terminal() const override;
    std::uint64_t BytesIn() const override { return SocketLink::BytesIn() + handshake_; }

  private:
    ByteQueue& Keys() override { return keys_; }
    const ByteQueue& Keys() const override { return keys_; }
    ByteQueue& Wire() override { return wire_; }
    const ByteQueue& Wire() const override { return wire_; }
    bool CanRead() const override { return keys_.Size() < QueueLimit; }
    void FromWire(std::string_view bytes) override;
    void ToWire(std::string_view bytes) override { wire_.Append(bytes); }

    RloginLogin login_;
    std::uint64_t handshake_;
    ByteQueue keys_;
    ByteQueue wire_;
    WindowSizeScanner window_;
    bool windowAsked_ = false;
};

}  // namespace tools
