// The gateway built without the web terminal.
#include <stdexcept>

#include "tools/gateway/web/front.h"

namespace tools {

bool WebBuiltIn() {
    return false;
}

std::unique_ptr<WebFront> StartWeb(EventLoop&, WebFrontSettings, const GatewayLog&, CallerArrival) {
    throw std::runtime_error(
        "this mervano-telnetd was built without the web terminal (CMake option MERVANO_WEB)");
}

}  // namespace tools
