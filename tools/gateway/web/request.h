// What the web transport decides from a request's headers, apart from the library that
// parses them, so that each rule can be read and tested on its own.
#pragma once

#include <string>
#include <string_view>

namespace tools {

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
