// What the web transport decides from a request's headers, apart from the library that
// parses them, so that each rule can be read and tested on its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The host a Host header names, with its port (if any) left off: a name in lower case, an
// IPv6 address without its brackets, a numeric address in its usual form (CanonicalAddress);
// empty when the header is no host[:port].
std::string HostOf(std::string_view host);

// The page and its WebSocket are served only for a Host that names this gateway: the address
// the connection came in at (`local`), "localhost", or one of `names` (as HostOf gives them),
// on any port (a proxy or a port forward may have moved it). Any other name is someone
// else's, pointed at this machine to make the browser treat the gateway as that site's own
// (DNS rebinding), and its Origin would match.
bool HostAllowed(std::string_view host, std::string_view local,
                 const std::vector<std::string>& names);

// A WebSocket is opened only from a page the gateway served: the Origin a browser sends must
// name the host and port it asked for the page by (Host), over http or https, compared
// without regard to case. Without an Origin the caller is no browser, and no page of someone
// else's can be using it; it is let in. An Origin of "null" (a file, a sandboxed frame) is not.
bool OriginAllowed(std::string_view origin, std::string_view host);

// The caller's address as a proxy reports it: the last entry of X-Forwarded-For, the one the
// proxy itself added; empty when that entry is no numeric address.
std::string ForwardedAddress(std::string_view forwardedFor);

// The Origin as the log shows it: a URL's scheme, host and port, at most 80 characters;
// "web" when there is none or it holds anything else.
std::string OriginForLog(std::string_view origin);

}  // namespace tools
