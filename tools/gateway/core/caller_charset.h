// Which character set a caller's terminal shows: code page 437, as the door writes it; UTF-8;
// or ISO 8859-1 with the DEC line-drawing set (a VT-style terminal in an 8-bit locale). The
// gateway translates the door's output into the last two, and what the caller types back.
// Found by asking the terminal where a character took its cursor, or from its name for
// itself.
#pragma once

#include <optional>
#include <string_view>

#include "tools/gateway/core/caller_link.h"

namespace tools {

enum class Charset { Cp437, Utf8, Latin1 };
enum class CharsetChoice { Detect, Auto, Cp437, Utf8, Latin1 };
// How the charset was found, as the log says it.
enum class CharsetSource { Transport, Option, Probe, Type };

struct CharsetFinding {
    Charset charset = Charset::Cp437;
    CharsetSource by = CharsetSource::Type;
};

// The probe's character, written at the first column before the cursor position is asked
// for: a box-drawing character of three UTF-8 bytes (U+253C). Its last byte is printable in
// every single-byte set; its middle one is a C1 control in ISO 8859.
inline constexpr std::string_view ProbeGlyph = "\xE2\x94\xBC";

// What the glyph's columns say: one, a terminal that decodes UTF-8; three, one that shows
// each byte (a BBS terminal, or one translating code page 437); two, one that shows single
// bytes and took the middle one as a control (a VT-style terminal in an 8-bit locale, which
// has its own upper half and the DEC line-drawing set). Anything else (no movement, a wide
// glyph, a cursor elsewhere) says nothing.
std::optional<Charset> CharsetFromProbe(int columnsMoved);

// `columnsMoved`: how far the probe's glyph moved the cursor, when the terminal said. A
// transport that carries UTF-8 itself (a browser) is UTF-8 whatever the choice; Cp437, Utf8
// and Latin1 are the sysop's; Detect takes the probe's answer where it says something; otherwise
// the terminal type decides (TypeSpeaksUtf8).
CharsetFinding ChooseCharset(CharsetChoice choice, const CallerTerminal& terminal,
                             std::optional<int> columnsMoved = std::nullopt);

// Terminals whose type names a Unix terminal emulator (xterm, PuTTY, screen, tmux, vt100,
// linux and the like) are UTF-8; BBS terminals (ansi, ansi-bbs, syncterm, netrunner ...) and
// unknown or absent types are code page 437.
bool TypeSpeaksUtf8(std::string_view terminalType);

const char* CharsetName(Charset charset);
const char* CharsetSourceName(CharsetSource source);

}  // namespace tools
