// A transport's front door: its listening sockets on the event loop, each accepted connection
// prepared (PrepareCallerSocket) and handed to the transport, which makes it a CallerLink.
// Connect storms and a lack of descriptors are dealt with here, the same for every transport.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/common/events/loop.h"
#include "tools/gateway/core/caller_link.h"
#include "tools/gateway/core/listen_address.h"
#include "tools/gateway/core/log.h"

namespace tools {

class SocketAcceptor {
  public:
    // Given each connected socket, which it then owns.
    using Arrival = std::function<void(int fd)>;

    // Takes the sockets.
    SocketAcceptor(EventLoop& loop, std::vector<ListeningSocket> sockets, const GatewayLog& log,
                   Arrival arrival);
    ~SocketAcceptor();
    SocketAcceptor(const SocketAcceptor&) = delete;
    SocketAcceptor& operator=(const SocketAcceptor&) = delete;

    // Closes the listening sockets: new callers are turned away by the system.
    void Stop();

  private:
    void Accept(int listener);
    void Pause();
    void WatchAll();

    EventLoop& loop_;
    std::vector<ListeningSocket> sockets_;
    const GatewayLog& log_;
    Arrival arrival_;
    ScopedTimer pause_;
    EventLoop::Clock::time_point lastWarning_{};
};

// A connected socket as the transports want it: non-blocking, close-on-exec, with
// the buffers below. std::system_error with the sysop's line when the system refuses.
void PrepareCallerSocket(int fd);
// The numeric address and port of a connected socket's peer; an IPv4 address that came
// through an IPv6 socket is shown as IPv4.
CallerPeer PeerOf(int fd, std::string via);
// The numeric address a connected socket was reached at, in the same form.
std::string LocalAddressOf(int fd);

// Kernel buffers of modest size both ways: a caller who stops reading meets back-pressure
// soon, one who floods has little waiting in the kernel. Set on a listening socket, they
// hold for its connections from the first byte. std::system_error as above.
void SetCallerBuffers(int fd);

}  // namespace tools
