// What a terminal's name says about ANSI.
#include "tools/gateway/core/terminal_ansi.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

TEST(ToolsGatewayTerminalAnsi, TerminalTypesSayWhetherTheyDrawAnsi) {
    const std::pair<const char*, TerminalAnsi> types[] = {
        {"ansi", TerminalAnsi::Yes},
        {"ANSI-BBS", TerminalAnsi::Yes},
        {"pcansi", TerminalAnsi::Yes},
        {"syncterm", TerminalAnsi::Yes},
        {"xterm-256color", TerminalAnsi::Yes},
        {"vt100", TerminalAnsi::Yes},
        {"screen.xterm-256color", TerminalAnsi::Yes},
        {"dumb", TerminalAnsi::No},
        {"TTY", TerminalAnsi::No},
        {"", TerminalAnsi::Unknown},
        {"ansiish", TerminalAnsi::Unknown},
        {"xtrnWORDLE", TerminalAnsi::Unknown},
        {"dumber", TerminalAnsi::Unknown},
    };
    for (const auto& [type, ansi] : types) EXPECT_EQ(AnsiOfType(type), ansi) << type;
}

}  // namespace
}  // namespace tools
