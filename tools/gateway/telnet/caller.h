// A caller who came by telnet: a connected socket on the event loop (SocketLink), the shared
// telnet filter between it and the gateway.
#pragma once

#include "tools/common/events/loop.h"
#include "tools/common/telnet/filter.h"
#include "tools/gateway/core/socket_link.h"

namespace tools {

class TelnetCaller final : public SocketLink {
  public:
    // Takes `fd`, a connected socket, non-blocking (see PrepareCallerSocket).
    TelnetCaller(EventLoop& loop, int fd, CallerPeer peer, const TelnetSettings& settings);

    CallerTerminal Terminal() const override;

  private:
    ByteQueue& Keys() override { return filter_.ToDoor(); }
    const ByteQueue& Keys() const override { return filter_.ToDoor(); }
    ByteQueue& Wire() override { return filter_.ToPeer(); }
    const ByteQueue& Wire() const override { return filter_.ToPeer(); }
    bool CanRead() const override { return filter_.CanTakeFromPeer(); }
    void FromWire(std::string_view bytes) override { filter_.FromPeer(bytes); }
    void ToWire(std::string_view bytes) override { filter_.FromDoor(bytes); }
    bool Broken() const override { return filter_.Failed(); }

    TelnetFilter filter_;
};

}  // namespace tools
