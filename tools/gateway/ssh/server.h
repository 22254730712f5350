// libssh's server for the gateway: the host key and the algorithms, and the connections still
// logging in, each an SshCaller until its shell is granted, when it goes to the gateway. The
// logins at once, and those from one address, are bounded; one that fails is logged.
#pragma once

#include <libssh/server.h>

#include <chrono>
#include <memory>
#include <vector>

#include "tools/common/events/loop.h"
#include "tools/gateway/core/caller_network.h"
#include "tools/gateway/core/log.h"
#include "tools/gateway/ssh/caller.h"
#include "tools/gateway/ssh/host_key.h"

namespace tools {

class SshServer final : public SshCaller::Owner {
  public:
    // Connections logging in at once; past it, and past `perAddress` from one address (its
    // network as `perNetwork` draws it, as the gateway counts calls), a new one is closed at
    // once.
    static constexpr std::size_t LoginsAtOnce = 64;

    SshServer(EventLoop& loop, OwnedKey hostKey, std::chrono::milliseconds loginLimit,
              int perAddress, NetworkBits perNetwork, const GatewayLog& log, CallerArrival arrival);
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    // A connected socket, prepared (PrepareCallerSocket), which the server then owns.
    void Adopt(int fd);
    // Every connection still logging in is closed, and none is handed on any more.
    void CloseAll();
    std::size_t LoggingIn() const { return loggingIn_.size(); }

  private:
    void OnShell(SshCaller& caller) override;
    void OnDropped(SshCaller& caller) override;
    void Sweep();

    EventLoop& loop_;
    std::chrono::milliseconds loginLimit_;
    int perAddress_;
    NetworkBits perNetwork_;
    const GatewayLog& log_;
    CallerArrival arrival_;
    ssh_bind bind_;
    std::vector<std::unique_ptr<SshCaller>> loggingIn_;
    std::vector<const SshCaller*> shells_;
    bool closed_ = false;
    ScopedTimer sweep_;
};

}  // namespace tools
