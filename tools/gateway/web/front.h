// The web terminal as the gateway's main program sees it: started on its listening sockets,
// or, in a gateway built without it, refused with a line that says so.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/common/events/loop.h"
#include "tools/gateway/core/caller_link.h"
#include "tools/gateway/core/caller_network.h"
#include "tools/gateway/core/listen_address.h"
#include "tools/gateway/core/log.h"

namespace tools {

struct WebFrontSettings {
    std::vector<ListeningSocket> sockets;
    std::filesystem::path files;       // empty: where the build or the installation put them
    std::vector<std::string> proxies;  // numeric addresses (CanonicalAddress)
    // Names a request's Host may give besides the address it came in at and localhost.
    std::vector<std::string> hosts;
    // How wide the network is that the limits on one address's connections count by.
    NetworkBits perNetwork;
};

class WebFront {
  public:
    virtual ~WebFront() = default;
    // No new connections from now on.
    virtual void Stop() = 0;
};

// False in a gateway built without the web terminal.
bool WebBuiltIn();

// Serves the page on `settings.sockets` (taken); each caller's WebSocket goes to `arrival`.
// std::runtime_error saying what is missing when it cannot.
std::unique_ptr<WebFront> StartWeb(EventLoop& loop, WebFrontSettings settings,
                                   const GatewayLog& log, CallerArrival arrival);

}  // namespace tools
