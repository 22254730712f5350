// The telnet transport's front door: the listening sockets on the event loop, each accepted
// connection made a TelnetCaller and handed on.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tools/common/event_loop.h"
#include "tools/common/telnet_filter.h"
#include "tools/telnetd/caller_link.h"
#include "tools/telnetd/gateway_log.h"
#include "tools/telnetd/listen_address.h"

namespace tools {

class TelnetAcceptor {
  public:
    using Arrival = std::function<void(std::unique_ptr<CallerLink>)>;

    // Takes the sockets.
    TelnetAcceptor(EventLoop& loop, std::vector<ListeningSocket> sockets,
                   const TelnetSettings& settings, const GatewayLog& log, Arrival arrival);
    ~TelnetAcceptor();
    TelnetAcceptor(const TelnetAcceptor&) = delete;
    TelnetAcceptor& operator=(const TelnetAcceptor&) = delete;

    // Closes the listening sockets: new callers are turned away by the system.
    void Stop();

  private:
    void Accept(int listener);
    void Pause();
    void WatchAll();

    EventLoop& loop_;
    std::vector<ListeningSocket> sockets_;
    TelnetSettings settings_;
    const GatewayLog& log_;
    Arrival arrival_;
    ScopedTimer pause_;
    EventLoop::Clock::time_point lastWarning_{};
};

// A connected socket as the telnet transport wants it: non-blocking, close-on-exec, with
// the buffers below.
void PrepareCallerSocket(int fd);
// Kernel buffers of modest size both ways: a caller who stops reading meets back-pressure
// soon, one who floods has little waiting in the kernel. Set on a listening socket, they
// hold for its connections from the first byte.
void SetCallerBuffers(int fd);

}  // namespace tools
