#include "tools/gateway/ssh/front.h"

#include "tools/gateway/core/socket_acceptor.h"
#include "tools/gateway/ssh/host_key.h"
#include "tools/gateway/ssh/server.h"

namespace tools {

namespace {

class SshService final : public SshFront {
  public:
    SshService(EventLoop& loop, SshFrontSettings settings, OwnedKey key, const GatewayLog& log,
               CallerArrival arrival)
        : server_(loop, std::move(key), settings.loginLimit, settings.perAddress,
                  settings.perNetwork, log, std::move(arrival)),
          acceptor_(loop, std::move(settings.sockets), log, [this](int fd) { server_.Adopt(fd); }) {
    }

    void Stop() override {
        acceptor_.Stop();
        server_.CloseAll();
    }

  private:
    SshServer server_;
    SocketAcceptor acceptor_;
};

}  // namespace

bool SshBuiltIn() {
    return true;
}

std::unique_ptr<SshFront> StartSsh(EventLoop& loop, SshFrontSettings settings,
                                   const GatewayLog& log, CallerArrival arrival) {
    HostKey key = LoadHostKey(settings.hostKey, true);
    if (key.made) log.Event("SSH host key made: " + key.path.string());
    log.Event("SSH host key " + key.Describe());
    return std::make_unique<SshService>(loop, std::move(settings), std::move(key.key), log,
                                        std::move(arrival));
}

std::string SshFingerprint(const std::filesystem::path& hostKey) {
    return LoadHostKey(hostKey, false).Describe();
}

}  // namespace tools
