#include "tools/gateway/core/terminal_ansi.h"

#include <cctype>
#include <string>

#include "tools/gateway/core/caller_charset.h"

namespace tools {

namespace {

// BBS terminals, as they name themselves or boards name them; a suffix after a hyphen too.
constexpr std::string_view AnsiTypes[] = {"ansi",  "pcansi",   "syncterm", "netrunner",
                                          "cterm", "magiterm", "qodem"};
// Terminals that draw text alone.
constexpr std::string_view PlainTypes[] = {"dumb", "tty", "ascii", "glasstty", "tty33"};

std::string Lower(std::string_view text) {
    std::string lower;
    for (const char c : text) {
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return lower;
}

bool Names(std::string_view type, std::string_view known) {
    return type.starts_with(known) && (type.size() == known.size() || type[known.size()] == '-');
}

}  // namespace

TerminalAnsi AnsiOfType(std::string_view terminalType) {
    const std::string type = Lower(terminalType);
    for (const std::string_view plain : PlainTypes) {
        if (type == plain) return TerminalAnsi::No;
    }
    for (const std::string_view known : AnsiTypes) {
        if (Names(type, known)) return TerminalAnsi::Yes;
    }
    return TypeSpeaksUtf8(type) ? TerminalAnsi::Yes : TerminalAnsi::Unknown;
}

}  // namespace tools
