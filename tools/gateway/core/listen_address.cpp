#include "tools/gateway/core/listen_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace tools {

namespace {

// Callers are accepted as they come; the queue covers a burst. The system's most (the kernel
// keeps it to net.core.somaxconn): a connection the queue has no room for waits a second for
// its SYN to be sent again.
constexpr int Backlog = SOMAXCONN;

bool ParsePort(std::string_view text, std::uint16_t& port) {
    unsigned value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || status != std::errc() || end != text.data() + text.size() ||
        value > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

std::string NumericAddress(const sockaddr* address, std::uint16_t& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    return text;
}

}  // namespace

ListenSpec ParseListenSpec(const std::string& text, std::uint16_t defaultPort) {
    ListenSpec spec{text, defaultPort};
    std::string_view rest = text;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            throw ListenSpecError("--listen " + text + ": no closing ]");
        spec.host = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !ParsePort(rest.substr(1), spec.port))) {
            throw ListenSpecError("--listen " + text + ": expected [address]:port");
        }
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        const std::size_t colon = text.find(':');
        spec.host = text.substr(0, colon);
        if (!ParsePort(rest.substr(colon + 1), spec.port)) {
            throw ListenSpecError("--listen " + text +
                                  ": the port is not a number from 0 to 65535");
        }
    }
    if (spec.host.empty()) throw ListenSpecError("--listen needs an address or a host name");
    return spec;
}

std::vector<ListeningSocket> ListenAt(const ListenSpec& spec) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(spec.port);
    const int status = getaddrinfo(spec.host.c_str(), port.c_str(), &hints, &found);
    if (status != 0) {
        throw std::runtime_error("cannot listen on " + spec.host + ": " + gai_strerror(status));
    }
    std::vector<ListeningSocket> sockets;
    const auto fail = [&](const std::string& what, int error) {
        for (const ListeningSocket& open : sockets) close(open.fd);
        freeaddrinfo(found);
        throw std::runtime_error("cannot listen on " + what + ": " + std::strerror(error));
    };
    for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
        std::uint16_t ignored = 0;
        const std::string address = NumericAddress(at->ai_addr, ignored);
        // A name may list an address twice (once per protocol, say).
        const bool seen = std::any_of(sockets.begin(), sockets.end(),
                                      [&](const auto& open) { return open.address == address; });
        if (seen) continue;
        const int fd = socket(at->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) fail(address, errno);
        const int yes = 1;
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
            (at->ai_family == AF_INET6 &&
             setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes) != 0) ||
            bind(fd, at->ai_addr, at->ai_addrlen) != 0 || listen(fd, Backlog) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            const int error = errno;
            close(fd);
            fail(address + " port " + port, error);
        }
        ListeningSocket socketInfo;
        socketInfo.fd = fd;
        socketInfo.address =
            NumericAddress(reinterpret_cast<const sockaddr*>(&bound), socketInfo.port);
        sockets.push_back(socketInfo);
    }
    freeaddrinfo(found);
    return sockets;
}

bool IsHostName(std::string_view text) {
    constexpr std::size_t nameLimit = 253;
    return !text.empty() && text.size() <= nameLimit &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
           });
}

std::string CanonicalAddress(std::string_view text) {
    const std::string address(text);
    char shown[INET6_ADDRSTRLEN] = "";
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        inet_ntop(AF_INET, &v4, shown, sizeof shown);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            inet_ntop(AF_INET, &v6.s6_addr[12], shown, sizeof shown);
        } else {
            inet_ntop(AF_INET6, &v6, shown, sizeof shown);
        }
    }
    return shown;
}

}  // namespace tools
