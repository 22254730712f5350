// What a terminal's name for itself says about ANSI, for a transport whose protocol names the
// terminal before anything else happens (rlogin's handshake): every Unix terminal emulator
// and BBS terminal draws ANSI, a dumb terminal draws none, and any other name leaves it to the
// opening probe.
#pragma once

#include <string_view>

#include "tools/gateway/core/caller_link.h"

namespace tools {

TerminalAnsi AnsiOfType(std::string_view terminalType);

}  // namespace tools
