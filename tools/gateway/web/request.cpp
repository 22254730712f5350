#include "tools/gateway/web/request.h"

#include <algorithm>
#include <cctype>

#include "tools/gateway/core/listen_address.h"

namespace tools {

namespace {

constexpr std::size_t OriginShown = 80;

bool SameCaseless(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The host and port of an http or https origin; empty for anything else.
std::string_view Authority(std::string_view origin) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (origin.size() > scheme.size() &&
            SameCaseless(origin.substr(0, scheme.size()), scheme)) {
            const std::string_view rest = origin.substr(scheme.size());
            if (rest.find_first_of("/?#@ ") != std::string_view::npos) return {};
            return rest;
        }
    }
    return {};
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsPort(std::string_view text) {
    return !text.empty() && text.size() <= 5 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

}  // namespace

std::string HostOf(std::string_view host) {
    host = Trimmed(host);
    const bool bracketed = !host.empty() && host.front() == '[';
    std::string_view name = host;
    std::string_view port;  // with its colon
    if (bracketed) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return {};
        name = host.substr(1, close - 1);
        port = host.substr(close + 1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon);
    }
    if (!port.empty() && (port.front() != ':' || !IsPort(port.substr(1)))) return {};
    const std::string address = CanonicalAddress(name);
    if (bracketed) return name.find(':') != std::string_view::npos ? address : std::string();
    if (!IsHostName(name)) return {};
    return address.empty() ? Lower(name) : address;
}

bool HostAllowed(std::string_view host, std::string_view local,
                 const std::vector<std::string>& names) {
    const std::string named = HostOf(host);
    if (named.empty()) return false;
    return named == "localhost" || named == local ||
           std::find(names.begin(), names.end(), named) != names.end();
}

bool OriginAllowed(std::string_view origin, std::string_view host) {
    if (origin.empty()) return true;
    const std::string_view authority = Authority(origin);
    return !authority.empty() && SameCaseless(authority, Trimmed(host));
}

std::string ForwardedAddress(std::string_view forwardedFor) {
    const std::size_t comma = forwardedFor.rfind(',');
    const std::string_view last =
        comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
    return CanonicalAddress(Trimmed(last));
}

std::string OriginForLog(std::string_view origin) {
    const bool plain = !origin.empty() && origin.size() <= OriginShown &&
                       std::all_of(origin.begin(), origin.end(), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                                  std::string_view(".-:/[]").find(c) != std::string_view::npos;
                       });
    return plain ? std::string(origin) : std::string("web");
}

}  // namespace tools
