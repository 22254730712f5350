// The gateway's small parts on their own: which terminals get UTF-8, finding the cursor
// position report, and the name prompt's editing.
#include <gtest/gtest.h>

#include "tools/gateway/core/caller_charset.h"
#include "tools/gateway/core/cursor_report.h"
#include "tools/gateway/core/name_prompt.h"

namespace tools {
namespace {

TEST(ToolsGatewayCharset, TerminalTypesChooseTheCharset) {
    const std::pair<const char*, bool> types[] = {
        {"xterm", true},
        {"XTERM-256COLOR", true},
        {"putty", true},
        {"screen.xterm-256color", true},
        {"tmux-256color", true},
        {"vt100", true},
        {"linux", true},
        {"rxvt-unicode", true},
        {"ansi", false},
        {"ansi-bbs", false},
        {"syncterm", false},
        {"netrunner", false},
        {"", false},
        {"xtermish", false},
        {"pcansi", false},
    };
    for (const auto& [type, utf8] : types) {
        CallerTerminal terminal;
        terminal.type = type;
        EXPECT_EQ(ChooseCharset(CharsetChoice::Auto, terminal) == Charset::Utf8, utf8) << type;
        EXPECT_EQ(ChooseCharset(CharsetChoice::Cp437, terminal), Charset::Cp437) << type;
        EXPECT_EQ(ChooseCharset(CharsetChoice::Utf8, terminal), Charset::Utf8) << type;
    }
    CallerTerminal browser;
    browser.utf8 = true;
    for (const CharsetChoice choice :
         {CharsetChoice::Auto, CharsetChoice::Cp437, CharsetChoice::Utf8}) {
        EXPECT_EQ(ChooseCharset(choice, browser), Charset::Utf8);
    }
}

TEST(ToolsGatewayCursorReport, FindsTheReportAmongOtherBytes) {
    const std::pair<std::string, bool> cases[] = {
        {"\x1b[24;80R", true},
        {"abc\x1b[1;1Rdef", true},
        {"\x1b\x1b[5;7R", true},
        {"\x1b[24R", false},
        {"\x1b[;80R", false},
        {"\x1b[24;R", false},
        {"\x1b[2;3;4R", false},
        {"\x1b[A\x1b[B", false},
        {"\x1b[" + std::string(40, '1') + ";1R", false},
        {"24;80R", false},
    };
    for (const auto& [bytes, found] : cases) {
        CursorReportScanner whole;
        EXPECT_EQ(whole.Feed(bytes), found) << bytes;
        CursorReportScanner split;
        for (const char c : bytes) split.Feed(std::string(1, c));
        EXPECT_EQ(split.Found(), found) << bytes << ", a byte at a time";
    }
}

TEST(ToolsGatewayNamePrompt, EditsAndEndsTheName) {
    struct Case {
        std::string keys;
        NamePrompt::Outcome outcome;
        std::string name;
        std::string echo;
        std::size_t taken;
    };
    using O = NamePrompt::Outcome;
    const Case cases[] = {
        {"Ann\r", O::Done, "Ann", "Ann\r\n", 4},
        {"Ann\rmore", O::Done, "Ann", "Ann\r\n", 4},
        {"Bx\x08o\x7f\x08"
         "Bo b  \r",
         O::Done, "Bo b", "Bx\b \bo\b \b\b \bBo b  \r\n", 13},
        {"  Cy\r", O::Done, "Cy", "Cy\r\n", 5},
        {"\r", O::EmptyLine, "", "\r\n", 1},
        {"   \r", O::EmptyLine, "", "\r\n", 4},
        {"D\x01\x03\t\x1b[A\x1bOPe\x1b[15~\r", O::Done, "De", "De\r\n", 17},
        {"Jos\x82\r", O::Done, "Jos\x82", "Jos\x82\r\n", 5},
        {std::string(40, 'n') + "\r", O::Done, std::string(30, 'n'), std::string(30, 'n') + "\r\n",
         41},
        {"Ev", O::Typing, "Ev", "Ev", 2},
    };
    for (const auto& [keys, outcome, name, echo, taken] : cases) {
        NamePrompt prompt;
        std::string echoed;
        std::size_t used = 0;
        EXPECT_EQ(prompt.Feed(keys, echoed, used), outcome) << keys;
        EXPECT_EQ(prompt.Name(), name) << keys;
        EXPECT_EQ(echoed, echo) << keys;
        EXPECT_EQ(used, taken) << keys;
    }
}

}  // namespace
}  // namespace tools
