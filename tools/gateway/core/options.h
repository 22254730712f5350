// The gateway's command line.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/options/command_line.h"
#include "tools/gateway/core/address_range.h"
#include "tools/gateway/core/call.h"
#include "tools/gateway/core/caller_network.h"
#include "tools/gateway/core/listen_address.h"

namespace tools {

struct TelnetdOptions {
    std::vector<std::string> listen;  // empty: 127.0.0.1
    std::uint16_t port = 2323;
    std::filesystem::path nodeRoot;  // empty: the door directory
    long nodes = 4;
    long perAddress = 2;
    NetworkBits perNetwork;  // what counts as one address for --per-address
    std::string user;        // empty: stay who we are
    bool inetd = false;
    std::filesystem::path logFile;
    bool syslog = false;
    long sessions = 0;  // 0: until stopped
    // The web terminal: off unless a port is given; it listens where telnet does, or at
    // the one address given with the port.
    bool web = false;
    std::string webAddress;  // empty: where telnet listens
    std::uint16_t webPort = 0;
    std::filesystem::path webFiles;       // empty: where the build or installation put them
    std::vector<std::string> webProxies;  // numeric, as CanonicalAddress gives them
    std::vector<std::string> webHosts;    // host names or numeric addresses, without a port
    // SSH callers: each port where telnet listens (an empty host), or at the one address
    // given with it.
    std::vector<ListenSpec> ssh;
    std::filesystem::path sshHostKey = "/var/lib/mervano/ssh_host_ed25519_key";
    bool sshFingerprint = false;  // print the host key's fingerprint and exit
    // The door server for boards (rlogin): its ports, each at an address of its own or, with
    // an empty host, where telnet listens; the boards' addresses (none given: loopback) and
    // their tags (none given: any, or none).
    std::vector<ListenSpec> rlogin;
    std::vector<AddressRange> rloginFrom;
    std::vector<std::string> rloginTags;
    // What each call is given; doorBinary empty: mervano beside the gateway.
    CallSettings call;
};

// Fills `options` from the command line (without the program's name) when it is a run.
ParsedCommand ParseTelnetdOptions(const std::vector<std::string>& args, TelnetdOptions& options);

}  // namespace tools
