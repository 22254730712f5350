#include "tools/gateway/ssh/server.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "base/escaped_text.h"
#include "tools/gateway/core/call.h"
#include "tools/gateway/core/socket_acceptor.h"

namespace tools {

namespace {

using namespace std::chrono_literals;

// libssh's own choices less SHA-1 (in the key exchange, the host key and the MACs) and the
// CBC ciphers; current clients offer these first anyway.
constexpr const char* KeyExchanges =
    "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256,ecdh-sha2-nistp384,"
    "ecdh-sha2-nistp521,diffie-hellman-group18-sha512,diffie-hellman-group16-sha512,"
    "diffie-hellman-group-exchange-sha256,diffie-hellman-group14-sha256";
constexpr const char* Ciphers =
    "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-gcm@openssh.com,aes256-ctr,"
    "aes192-ctr,aes128-ctr";
constexpr const char* Macs =
    "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,hmac-sha2-256,hmac-sha2-512";
constexpr const char* HostKeyAlgorithms = "ssh-ed25519";

void Set(ssh_bind bind, ssh_bind_options_e option, const void* value, const char* what) {
    if (ssh_bind_options_set(bind, option, value) < 0) {
        throw std::runtime_error(std::string("libssh does not take the SSH ") + what + ": " +
                                 ssh_get_error(bind));
    }
}

}  // namespace

SshServer::SshServer(EventLoop& loop, OwnedKey hostKey, std::chrono::milliseconds loginLimit,
                     int perAddress, NetworkBits perNetwork, const GatewayLog& log,
                     CallerArrival arrival)
    : loop_(loop),
      loginLimit_(loginLimit),
      perAddress_(perAddress),
      perNetwork_(perNetwork),
      log_(log),
      arrival_(std::move(arrival)),
      bind_(ssh_bind_new()),
      sweep_(loop) {
    if (bind_ == nullptr) throw std::runtime_error("libssh: out of memory");
    try {
        // The system's libssh server configuration is not ours to follow.
        const bool processConfig = false;
        Set(bind_, SSH_BIND_OPTIONS_PROCESS_CONFIG, &processConfig, "settings");
        Set(bind_, SSH_BIND_OPTIONS_KEY_EXCHANGE, KeyExchanges, "key exchanges");
        Set(bind_, SSH_BIND_OPTIONS_CIPHERS_C_S, Ciphers, "ciphers");
        Set(bind_, SSH_BIND_OPTIONS_CIPHERS_S_C, Ciphers, "ciphers");
        Set(bind_, SSH_BIND_OPTIONS_HMAC_C_S, Macs, "MACs");
        Set(bind_, SSH_BIND_OPTIONS_HMAC_S_C, Macs, "MACs");
        Set(bind_, SSH_BIND_OPTIONS_HOSTKEY_ALGORITHMS, HostKeyAlgorithms, "host key algorithms");
        // The bind owns the key from here.
        Set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, hostKey.get(), "host key");
        static_cast<void>(hostKey.release());
    } catch (...) {
        ssh_bind_free(bind_);
        throw;
    }
}

SshServer::~SshServer() {
    loggingIn_.clear();
    ssh_bind_free(bind_);
}

void SshServer::Adopt(int fd) {
    CallerPeer peer = PeerOf(fd, "ssh");
    const auto turnAway = [&](const char* how, const std::string& why) {
        log_.Warning(std::string(how) + " " + PeerFields(peer) + " (" + why + ")");
        close(fd);
    };
    if (closed_) {
        close(fd);
        return;
    }
    if (loggingIn_.size() >= LoginsAtOnce) {
        turnAway("refused", std::to_string(LoginsAtOnce) + " SSH logins at once already");
        return;
    }
    // One network's addresses are one address, as to the gateway's limit on calls: a client
    // with a whole /64 cannot take every login there is.
    const std::string network = CallerNetwork(peer.address, perNetwork_);
    const auto fromThere = std::count_if(loggingIn_.begin(), loggingIn_.end(), [&](const auto& c) {
        return !c->Finished() && CallerNetwork(c->Peer().address, perNetwork_) == network;
    });
    if (fromThere >= perAddress_) {
        turnAway("limit", std::to_string(perAddress_) +
                              (perAddress_ == 1 ? " SSH login from " : " SSH logins from ") +
                              (network == peer.address ? "this address" : network) + " already");
        return;
    }
    ssh_session session = ssh_new();
    if (session == nullptr) {
        turnAway("refused", "libssh: out of memory");
        return;
    }
    if (ssh_bind_accept_fd(bind_, session, fd) != SSH_OK) {
        const std::string why = "libssh: " + base::EscapedCut(ssh_get_error(bind_), 120);
        const bool taken = ssh_get_fd(session) == fd;
        ssh_free(session);
        if (taken) {
            log_.Warning("refused " + PeerFields(peer) + " (" + why + ")");
        } else {
            turnAway("refused", why);
        }
        return;
    }
    loggingIn_.push_back(
        std::make_unique<SshCaller>(loop_, session, std::move(peer), *this, loginLimit_));
}

void SshServer::CloseAll() {
    closed_ = true;
    sweep_.Cancel();
    shells_.clear();
    loggingIn_.clear();
}

void SshServer::OnShell(SshCaller& caller) {
    shells_.push_back(&caller);
    if (!sweep_.Armed()) sweep_.After(0ms, [this] { Sweep(); });
}

void SshServer::OnDropped(SshCaller&) {
    if (!sweep_.Armed()) sweep_.After(0ms, [this] { Sweep(); });
}

// From a timer of the server's own: a caller is never moved or destroyed from inside itself.
void SshServer::Sweep() {
    std::vector<std::unique_ptr<SshCaller>> arrived;
    std::erase_if(loggingIn_, [&](std::unique_ptr<SshCaller>& caller) {
        if (caller->Finished()) {
            log_.Warning("dropped " + PeerFields(caller->Peer()) + " (" + caller->Dropped() + ")");
            return true;
        }
        if (std::find(shells_.begin(), shells_.end(), caller.get()) == shells_.end()) return false;
        caller->Adopted();
        arrived.push_back(std::move(caller));
        return true;
    });
    shells_.clear();
    for (std::unique_ptr<SshCaller>& caller : arrived) {
        // The arrival may stop the server (its last session): the rest is closed then.
        if (closed_) break;
        arrival_(std::move(caller));
    }
}

}  // namespace tools
