// The door server for boards: rlogin connections from the addresses the sysop named, each
// handshake read within its time and bounds before the caller is a caller at all. rlogin
// carries no password, so whoever may connect may call as anyone: a connection from another
// address, a handshake that fails or is too slow, and a board's tag the sysop did not list are
// refused with a line in the log, and sent nothing.
#pragma once

#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tools/common/events/loop.h"
#include "tools/gateway/core/address_range.h"
#include "tools/gateway/core/caller_link.h"
#include "tools/gateway/core/listen_address.h"
#include "tools/gateway/core/log.h"
#include "tools/gateway/core/socket_acceptor.h"
#include "tools/gateway/rlogin/handshake.h"

namespace tools {

struct RloginSettings {
    std::vector<AddressRange> from;  // the boards' addresses; none: nobody
    std::vector<std::string> tags;   // empty: any tag, or none
};

class RloginServer {
  public:
    // A handshake is read within this, or the connection is dropped.
    static constexpr std::chrono::seconds HandshakeLimit{10};
    // Connections whose handshake is still being read, at most.
    static constexpr std::size_t PendingLimit = 32;

    // Takes the sockets.
    RloginServer(EventLoop& loop, std::vector<ListeningSocket> sockets, RloginSettings settings,
                 const GatewayLog& log, CallerArrival admit);
    ~RloginServer();
    RloginServer(const RloginServer&) = delete;
    RloginServer& operator=(const RloginServer&) = delete;

    // No more connections; handshakes still being read are dropped.
    void Stop();

    // The default --rlogin-from: this machine's own loopback addresses.
    static std::vector<AddressRange> Loopback();

  private:
    struct Pending;

    void Arrived(int fd);
    void OnReadable(Pending& pending);
    void Refuse(const CallerPeer& peer, const std::string& why) const;
    void Drop(Pending& pending);
    bool Allowed(const std::string& address) const;
    bool TagListed(const std::string& tag) const;

    EventLoop& loop_;
    RloginSettings settings_;
    const GatewayLog& log_;
    CallerArrival admit_;
    std::list<std::unique_ptr<Pending>> pending_;
    SocketAcceptor acceptor_;
};

}  // namespace tools
