#include "tools/gateway/web/front.h"

#include <system_error>

#include "base/program_path.h"
#include "tools/gateway/core/socket_acceptor.h"
#include "tools/gateway/web/server.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

// The build puts the page beside the gateway; an installation under the data directory.
fs::path DefaultFiles() {
    fs::path built = base::BesideThisProgram("web");
    std::error_code status;
    if (fs::is_regular_file(built / "index.html", status)) return built;
    return base::BesideThisProgram(MERVANO_WEB_FROM_BINDIR).lexically_normal();
}

class WebTerminal final : public WebFront {
  public:
    WebTerminal(EventLoop& loop, WebFrontSettings settings, const GatewayLog& log,
                CallerArrival arrival)
        : server_(loop, WebFiles::Load(settings.files.empty() ? DefaultFiles() : settings.files),
                  WebSettings{settings.proxies, settings.hosts, settings.perNetwork}, log,
                  std::move(arrival)),
          acceptor_(loop, std::move(settings.sockets), log, [this](int fd) { server_.Adopt(fd); }) {
    }

    void Stop() override { acceptor_.Stop(); }

  private:
    WebServer server_;
    SocketAcceptor acceptor_;
};

}  // namespace

bool WebBuiltIn() {
    return true;
}

std::unique_ptr<WebFront> StartWeb(EventLoop& loop, WebFrontSettings settings,
                                   const GatewayLog& log, CallerArrival arrival) {
    return std::make_unique<WebTerminal>(loop, std::move(settings), log, std::move(arrival));
}

}  // namespace tools
