// SSH callers as the gateway's main program sees them: a server started on its listening
// sockets with the host key, or, in a gateway built without SSH, refused with a line that
// says so.
#pragma once

#include <chrono>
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

struct SshFrontSettings {
    std::vector<ListeningSocket> sockets;
    std::filesystem::path hostKey;  // made there when missing
    // From connect to the shell; more at once from one address than this are turned away,
    // an address's network as wide as the core counts calls by (--per-network).
    std::chrono::seconds loginLimit{120};
    int perAddress = 2;
    NetworkBits perNetwork;
};

class SshFront {
  public:
    virtual ~SshFront() = default;
    // No new connections from now on; those still logging in are closed.
    virtual void Stop() = 0;
};

// False in a gateway built without SSH.
bool SshBuiltIn();

// Serves SSH on `settings.sockets` (taken), the host key read or made first and its
// fingerprint logged; each caller with a shell goes to `arrival`. std::runtime_error saying
// what is wrong and what to do when it cannot.
std::unique_ptr<SshFront> StartSsh(EventLoop& loop, SshFrontSettings settings,
                                   const GatewayLog& log, CallerArrival arrival);

// The host key's fingerprint line as ssh-keygen -l shows it ("256 SHA256:... FILE
// (ED25519)"); the key is not made. std::runtime_error when there is no usable key.
std::string SshFingerprint(const std::filesystem::path& hostKey);

}  // namespace tools
