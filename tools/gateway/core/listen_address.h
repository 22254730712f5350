// Where the gateway listens: `--listen` takes a host name, an IPv4 address or an IPv6 one
// (bare or in brackets), with or without ":port"; a name is bound at every address it has.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct ListenSpec {
    std::string host;        // as given, brackets removed
    std::uint16_t port = 0;  // the default port when the spec names none
};

// An address given to listen on that cannot be one; what() is the sysop's line.
class ListenSpecError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// ListenSpecError when `text` is not a usable address.
ListenSpec ParseListenSpec(const std::string& text, std::uint16_t defaultPort);

struct ListeningSocket {
    int fd = -1;
    std::string address;  // numeric, as bound
    std::uint16_t port = 0;
};

// Binds and listens at every address of `spec` (IPv6 sockets take IPv6 only, so that an
// IPv4 and an IPv6 wildcard can both be given). std::runtime_error naming the address and
// the fault when one cannot be bound or the name has no address.
std::vector<ListeningSocket> ListenAt(const ListenSpec& spec);

// A host name as DNS has it: letters, digits, '-' and '.', at most 253 characters.
bool IsHostName(std::string_view text);

// A numeric IPv4 or IPv6 address in its usual text form (an IPv4 address written as IPv6,
// "::ffff:192.0.2.7", as "192.0.2.7"); empty when `text` is no address.
std::string CanonicalAddress(std::string_view text);

}  // namespace tools
