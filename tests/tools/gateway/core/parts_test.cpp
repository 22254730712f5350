// The gateway's small parts on their own: which terminals get UTF-8, finding the cursor
// position report, the PC's colours kept, the name prompt's editing, and a name given whole
// cleaned as if typed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "tools/gateway/core/caller_charset.h"
#include "tools/gateway/core/cursor_report.h"
#include "tools/gateway/core/latin1_screen.h"
#include "tools/gateway/core/name_prompt.h"
#include "tools/gateway/core/pc_colours.h"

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
        EXPECT_EQ(TypeSpeaksUtf8(type), utf8) << type;
        const CharsetFinding found = ChooseCharset(CharsetChoice::Auto, terminal);
        EXPECT_EQ(found.charset == Charset::Utf8, utf8) << type;
        EXPECT_EQ(found.by, CharsetSource::Type) << type;
    }
}

// What each choice makes of what the terminal said: its type, and how far the probe's glyph
// moved its cursor (nothing: it did not answer).
TEST(ToolsGatewayCharset, TheProbeDecidesWhereItSaysSomething) {
    using C = Charset;
    using S = CharsetSource;
    struct Case {
        CharsetChoice choice;
        const char* type;
        std::optional<int> moved;
        Charset charset;
        CharsetSource by;
    };
    const Case cases[] = {
        // A terminal that decodes UTF-8, whatever it calls itself (PuTTY as "ansi").
        {CharsetChoice::Detect, "ansi", 1, C::Utf8, S::Probe},
        {CharsetChoice::Detect, "xterm", 1, C::Utf8, S::Probe},
        // One cell a byte (PuTTY translating code page 437, a BBS terminal).
        {CharsetChoice::Detect, "xterm", 3, C::Cp437, S::Probe},
        // Single bytes, the C1 byte taken as a control (xterm in an 8-bit locale).
        {CharsetChoice::Detect, "xterm", 2, C::Latin1, S::Probe},
        // No answer, or one that fits neither way: the type.
        {CharsetChoice::Detect, "xterm", std::nullopt, C::Utf8, S::Type},
        {CharsetChoice::Detect, "ansi", std::nullopt, C::Cp437, S::Type},
        {CharsetChoice::Detect, "xterm", 0, C::Utf8, S::Type},
        {CharsetChoice::Detect, "ansi", 4, C::Cp437, S::Type},
        {CharsetChoice::Detect, "xterm", -1, C::Utf8, S::Type},
        // auto and the sysop's own choices do not listen to the probe.
        {CharsetChoice::Auto, "ansi", 1, C::Cp437, S::Type},
        {CharsetChoice::Cp437, "xterm", 1, C::Cp437, S::Option},
        {CharsetChoice::Utf8, "ansi", 3, C::Utf8, S::Option},
        {CharsetChoice::Latin1, "xterm", 1, C::Latin1, S::Option},
    };
    for (const Case& c : cases) {
        CallerTerminal terminal;
        terminal.type = c.type;
        const CharsetFinding found = ChooseCharset(c.choice, terminal, c.moved);
        const std::string what = std::string(c.type) + " moved " +
                                 (c.moved ? std::to_string(*c.moved) : std::string("-"));
        EXPECT_EQ(found.charset, c.charset) << what;
        EXPECT_EQ(found.by, c.by) << what;
    }
    // A transport that carries UTF-8 itself is UTF-8 whatever the choice.
    CallerTerminal browser;
    browser.utf8 = true;
    for (const CharsetChoice choice :
         {CharsetChoice::Detect, CharsetChoice::Auto, CharsetChoice::Cp437, CharsetChoice::Utf8,
          CharsetChoice::Latin1}) {
        const CharsetFinding found = ChooseCharset(choice, browser, 3);
        EXPECT_EQ(found.charset, Charset::Utf8);
        EXPECT_EQ(found.by, CharsetSource::Transport);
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

TEST(ToolsGatewayCursorReport, KeepsTheFirstReportsPosition) {
    const std::tuple<std::string, int, int> cases[] = {
        {"\x1b[24;80R", 24, 80},
        {"x\x1b[3;\x1b[12;2Ry", 12, 2},
        {"\x1b[1;4R\x1b[9;9R", 1, 4},
        {"\x1b[007;0002R", 7, 2},
        // Too many digits to be a position.
        {"\x1b[" + std::string(20, '9') + ";1R", 0, 0},
    };
    for (const auto& [bytes, row, column] : cases) {
        CursorReportScanner scanner;
        for (const char c : bytes) scanner.Feed(std::string(1, c));
        EXPECT_EQ(scanner.Row(), row) << bytes;
        EXPECT_EQ(scanner.Column(), column) << bytes;
    }
}

// Every form of SGR reset gains the PC's colours right after its last reset, so that what
// follows it in the same sequence still holds; nothing else changes, however it is cut.
TEST(ToolsGatewayPcColours, ResetsGainThePcsColoursAndNothingElseChanges) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x1b[0m", "\x1b[0;37;40m"},
        {"\x1b[m", "\x1b[0;37;40m"},
        {"\x1b[00m", "\x1b[00;37;40m"},
        {"\x1b[0;1;34;40m", "\x1b[0;37;40;1;34;40m"},
        {"\x1b[1;0m", "\x1b[1;0;37;40m"},
        {"\x1b[1;;34m", "\x1b[1;0;37;40;34m"},
        {"\x1b[;1m", "\x1b[0;37;40;1m"},
        {"\x1b[0;1;0;33m", "\x1b[0;1;0;37;40;33m"},
        // Values that are no resets: colour arguments and sub-parameters.
        {"\x1b[1;34m", "\x1b[1;34m"},
        {"\x1b[38;5;0m", "\x1b[38;5;0m"},
        {"\x1b[48;2;0;0;0;1m", "\x1b[48;2;0;0;0;1m"},
        {"\x1b[38;5;0;0m", "\x1b[38;5;0;0;37;40m"},
        {"\x1b[38:5:0m", "\x1b[38:5:0m"},
        // Other sequences, and text around them.
        {"\x1b[0K\x1b[2J\x1b[0;0H\x1b[?25l", "\x1b[0K\x1b[2J\x1b[0;0H\x1b[?25l"},
        {"a\x1b[0mb\x1b(Bc\x1b\x1b[md", "a\x1b[0;37;40mb\x1b(Bc\x1b\x1b[0;37;40md"},
        {"\xCD\xDB\r\n", "\xCD\xDB\r\n"},
        // A control byte cuts a sequence short: both pass as they came.
        {"\x1b[0\r\x1b[m", "\x1b[0\r\x1b[0;37;40m"},
        // Longer than any the door sends: passed on untouched, to its end.
        {"\x1b[" + std::string(100, '0') + "mx", "\x1b[" + std::string(100, '0') + "mx"},
    };
    for (const auto& [door, wire] : cases) {
        PcColours whole;
        std::string out;
        whole.Feed(door, out);
        EXPECT_EQ(out, wire) << ::testing::PrintToString(door);
        // Cut at every point: the same bytes.
        for (std::size_t cut = 1; cut < door.size(); ++cut) {
            PcColours split;
            std::string pieces;
            split.Feed(door.substr(0, cut), pieces);
            split.Feed(door.substr(cut), pieces);
            EXPECT_EQ(pieces, wire) << ::testing::PrintToString(door) << " cut at " << cut;
        }
    }
}

// Code page 437 for a terminal in an 8-bit locale: letters as ISO 8859-1, lines from the DEC
// set, blocks in reverse video, and the set and reverse video left only when something else
// is shown (an escape sequence or a line end is no reason). Fed whole and a byte at a time.
TEST(ToolsGatewayLatin1Screen, DrawsWithTheLineDrawingSet) {
    const std::tuple<bool, std::string, std::string> cases[] = {
        {true,
         "A\xC9\xCD\xBB"
         "B",
         "A\x1b(0lqk\x1b(BB"},
        {true, "\xBA\xB3\xC5\xCE\xC8\xBC", "\x1b(0xxnnmj"},
        {true, "\xCD\x1b[1;34m\xCD\r\n\xCD.", "\x1b(0q\x1b[1;34mq\r\nq\x1b(B."},
        {true, "\xB0\xB1\xB2\xDC\xDF", "\x1b(0aaaso"},
        {true, "\xDB\xDB x", "\x1b[7m  \x1b[27m x"},
        {true, "\xDB\x1b[0m\xDB\xCD", "\x1b[7m \x1b[27m\x1b[0m\x1b[7m \x1b[27m\x1b(0q"},
        {true, "\x82t\xE9\x9C", "\xE9t?\xA3"},
        {true, "\x1b[0;1;3\xCD", "\x1b[0;1;3\xCD"},
        // Without ANSI: no escape sequence of its own.
        {false, "\xC9\xCD\xBB\xBA\xDB\xB0\xDC\x82", "+-+|##_\xE9"},
    };
    for (const auto& [escapes, door, wire] : cases) {
        Latin1Screen whole(escapes);
        std::string out;
        whole.Feed(door, out);
        EXPECT_EQ(out, wire) << ::testing::PrintToString(door);
        Latin1Screen bytes(escapes);
        std::string pieces;
        for (const char c : door) bytes.Feed(std::string_view(&c, 1), pieces);
        EXPECT_EQ(pieces, wire) << ::testing::PrintToString(door) << ", a byte at a time";
    }
    std::string typed;
    AppendLatin1AsCp437("Jos\xE9 \x85\xFF\xAB\xAE", typed);
    EXPECT_EQ(typed, "Jos\x82 \x98\xAE");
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

// A board's login brings the name whole; whatever it holds, it is taken as the prompt would
// have taken it typed.
TEST(ToolsGatewayNamePrompt, ANameGivenWholeIsCleanedAsTyped) {
    const std::pair<std::string, std::string> cases[] = {
        {"Ada Lovelace", "Ada Lovelace"},
        {"  Ada  ", "Ada"},
        {"\x1b[2J\x1b[31mAda\x07\x1b[0m", "Ada"},
        {"Adam\x08", "Ada"},
        {"Ada\rEve", "Ada"},
        {"Ada\x1b[", "Ada"},
        {std::string(50, 'n'), std::string(30, 'n')},
        {"\x01\x1b[A\t", ""},
        {"", ""},
    };
    for (const auto& [given, name] : cases) {
        EXPECT_EQ(NamePrompt::Clean(given), name) << ::testing::PrintToString(given);
    }
}

}  // namespace
}  // namespace tools
