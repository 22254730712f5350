// Which character set a caller's terminal shows: code page 437, as the door writes it, or
// UTF-8, into which the gateway translates the door's output (and from which it translates
// what the caller types).
#pragma once

#include <string_view>

#include "tools/gateway/core/caller_link.h"

namespace tools {

enum class Charset { Cp437, Utf8 };
enum class CharsetChoice { Auto, Cp437, Utf8 };

// A transport that carries UTF-8 itself (a browser) is UTF-8 whatever the choice. With Auto,
// terminals whose type names a Unix terminal emulator (xterm, PuTTY, screen, tmux, vt100,
// linux and the like) are UTF-8; BBS terminals (ansi, ansi-bbs, syncterm, netrunner ...) and
// unknown or absent types are code page 437.
Charset ChooseCharset(CharsetChoice choice, const CallerTerminal& terminal);

bool TypeSpeaksUtf8(std::string_view terminalType);

const char* CharsetName(Charset charset);

}  // namespace tools
