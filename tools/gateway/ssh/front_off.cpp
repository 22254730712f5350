// The gateway built without SSH.
#include <stdexcept>

#include "tools/gateway/ssh/front.h"

namespace tools {

namespace {

constexpr const char* NotBuilt =
    "this mervano-telnetd was built without SSH (CMake option MERVANO_SSH)";

}  // namespace

bool SshBuiltIn() {
    return false;
}

std::unique_ptr<SshFront> StartSsh(EventLoop&, SshFrontSettings, const GatewayLog&, CallerArrival) {
    throw std::runtime_error(NotBuilt);
}

std::string SshFingerprint(const std::filesystem::path&) {
    throw std::runtime_error(NotBuilt);
}

}  // namespace tools
