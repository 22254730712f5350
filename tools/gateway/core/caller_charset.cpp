#include "tools/gateway/core/caller_charset.h"

#include <cctype>
#include <string>

namespace tools {

namespace {

// Terminal types as Unix terminal emulators name themselves, each also with a suffix after
// a hyphen (xterm-256color, screen.xterm-256color is screen's).
constexpr std::string_view Utf8Types[] = {
    "xterm", "putty",  "screen", "tmux",  "vt100",   "vt102",   "vt220",    "vt320",
    "linux", "rxvt",   "st",     "gnome", "konsole", "kitty",   "foot",     "alacritty",
    "iterm", "iterm2", "mintty", "eterm", "wezterm", "contour", "xterm.js",
};

}  // namespace

bool TypeSpeaksUtf8(std::string_view terminalType) {
    std::string type;
    for (const char c : terminalType) {
        type.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    for (const std::string_view known : Utf8Types) {
        if (type.size() < known.size() || type.compare(0, known.size(), known) != 0) continue;
        if (type.size() == known.size()) return true;
        const char next = type[known.size()];
        if (next == '-' || next == '.') return true;
    }
    return false;
}

std::optional<Charset> CharsetFromProbe(int columnsMoved) {
    if (columnsMoved == 1) return Charset::Utf8;
    if (columnsMoved == 2) return Charset::Latin1;
    if (columnsMoved == 3) return Charset::Cp437;
    return std::nullopt;
}

CharsetFinding ChooseCharset(CharsetChoice choice, const CallerTerminal& terminal,
                             std::optional<int> columnsMoved) {
    // --charset is about terminals on a byte stream; a transport that carries UTF-8 itself
    // would show code page 437 bytes as faults.
    if (terminal.utf8) return {Charset::Utf8, CharsetSource::Transport};
    switch (choice) {
        case CharsetChoice::Cp437:
            return {Charset::Cp437, CharsetSource::Option};
        case CharsetChoice::Utf8:
            return {Charset::Utf8, CharsetSource::Option};
        case CharsetChoice::Latin1:
            return {Charset::Latin1, CharsetSource::Option};
        case CharsetChoice::Detect:
            if (columnsMoved) {
                if (const auto shown = CharsetFromProbe(*columnsMoved)) {
                    return {*shown, CharsetSource::Probe};
                }
            }
            break;
        case CharsetChoice::Auto:
            break;
    }
    return {TypeSpeaksUtf8(terminal.type) ? Charset::Utf8 : Charset::Cp437, CharsetSource::Type};
}

const char* CharsetName(Charset charset) {
    switch (charset) {
        case Charset::Utf8:
            return "utf8";
        case Charset::Latin1:
            return "latin1";
        case Charset::Cp437:
            break;
    }
    return "cp437";
}

const char* CharsetSourceName(CharsetSource source) {
    switch (source) {
        case CharsetSource::Transport:
            return "transport";
        case CharsetSource::Option:
            return "option";
        case CharsetSource::Probe:
            return "probe";
        case CharsetSource::Type:
            break;
    }
    return "type";
}

}  // namespace tools
