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

}  // namespace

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
