// What the caller sees: the bytes the door sent, read by a real terminal emulator of
// 80 by 25, code page 437 shown as the matching Unicode characters.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <map>

#include "support/app_session.h"

namespace apptest {
namespace {

// The code page 437 glyphs that the door's own texts use.
const std::map<std::uint8_t, std::uint32_t> Cp437 = {
    {0xB3, 0x2502}, {0xB8, 0x2555}, {0xBE, 0x255B}, {0xCD, 0x2550}, {0xD4, 0x2558},
    {0xD5, 0x2552}, {0xDB, 0x2588}, {0xDC, 0x2584}, {0xDD, 0x258C}, {0xDE, 0x2590},
};

std::string ToUtf8(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            out.push_back(c);
            continue;
        }
        const auto it = Cp437.find(b);
        const std::uint32_t u = it != Cp437.end() ? it->second : 0xFFFD;
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
    return out;
}

// Colours as a PC shows them: bold makes the eight colours bright (8 to 15).
enum : int {
    BrightRed = 9,
    BrightGreen = 10,
    BrightYellow = 11,
    BrightBlue = 12,
    BrightMagenta = 13,
    BrightCyan = 14,
    BrightWhite = 15
};

class Terminal {
  public:
    Terminal() : vt_(vterm_new(25, 80)) {
        vterm_set_utf8(vt_, 1);
        vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Terminal() { vterm_free(vt_); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void Feed(const std::string& cp437) {
        const std::string utf8 = ToUtf8(cp437);
        vterm_input_write(vt_, utf8.data(), utf8.size());
    }

    // Row and column from 1, as on the caller's screen.
    VTermScreenCell Cell(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }
    std::uint32_t Char(int row, int column) const {
        const std::uint32_t c = Cell(row, column).chars[0];
        return c == 0 ? ' ' : c;
    }
    int Foreground(int row, int column) const {
        VTermColor fg = Cell(row, column).fg;
        return VTERM_COLOR_IS_INDEXED(&fg) ? fg.indexed.idx : -1;
    }
    std::string Text(int row, int from, int to) const {
        std::string s;
        for (int c = from; c <= to; ++c) {
            const std::uint32_t ch = Char(row, c);
            s.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
        }
        return s;
    }
    // The first row that holds the text, or 0.
    int RowWith(const std::string& text) const {
        for (int row = 1; row <= 25; ++row)
            if (Text(row, 1, 80).find(text) != std::string::npos) return row;
        return 0;
    }
    int RowWithChar(int column, std::uint32_t ch) const {
        for (int row = 1; row <= 25; ++row)
            if (Char(row, column) == ch) return row;
        return 0;
    }

  private:
    VTerm* vt_;
    VTermScreen* screen_;
};

TEST(CallerScreen, AnsiBannerBoxTitleAndColours) {
    Session s(Mode::FossilAnsi);
    s.m.AddFile("MERVANO.CNF", Config(12, 1, {}));
    s.Expect(IntroPrompt).Answer("q");
    ASSERT_EQ(s.Run(), 0);
    Terminal t;
    t.Feed(s.Output());

    const int top = t.RowWithChar(9, 0x2552);
    ASSERT_GT(top, 0);
    // The box: bright blue from column 9 to 69, nothing outside it.
    for (int row = top; row <= top + 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(t.Text(row, 1, 8), "        ");
        EXPECT_EQ(t.Char(row, 70), ' ');
        EXPECT_EQ(t.Foreground(row, 9), BrightBlue);
        EXPECT_EQ(t.Foreground(row, 69), BrightBlue);
        EXPECT_TRUE(t.Cell(row, 9).attrs.bold);
    }
    EXPECT_EQ(t.Char(top, 69), 0x2555u);
    EXPECT_EQ(t.Char(top + 4, 9), 0x2558u);
    EXPECT_EQ(t.Char(top + 4, 69), 0x255Bu);
    for (int column = 10; column <= 68; ++column) {
        EXPECT_EQ(t.Char(top, column), 0x2550u) << column;
        EXPECT_EQ(t.Char(top + 4, column), 0x2550u) << column;
        EXPECT_EQ(t.Foreground(top + 4, column), BrightBlue) << column;
    }
    for (int row = top + 1; row <= top + 3; ++row) {
        EXPECT_EQ(t.Char(row, 9), 0x2502u);
        EXPECT_EQ(t.Char(row, 69), 0x2502u);
    }

    // The title in bright yellow at columns 25 to 52, blank around it.
    EXPECT_EQ(t.Text(top + 1, 25, 52), "Mervano Registry Version 2.0");
    for (int column = 25; column <= 52; ++column)
        EXPECT_EQ(t.Foreground(top + 1, column), BrightYellow) << column;
    EXPECT_EQ(t.Text(top + 1, 10, 24), std::string(15, ' '));
    EXPECT_EQ(t.Text(top + 1, 53, 68), std::string(16, ' '));

    // Block patterns bright cyan, the maker between them, rights bright white.
    for (int column : {11, 19, 59, 67}) {
        EXPECT_EQ(t.Foreground(top + 2, column), BrightCyan) << column;
        EXPECT_EQ(t.Foreground(top + 3, column), BrightCyan) << column;
    }
    EXPECT_EQ(t.Char(top + 2, 11), 0x258Cu);
    EXPECT_EQ(t.Char(top + 2, 19), 0x2590u);
    EXPECT_EQ(t.Char(top + 2, 59), 0x258Cu);
    EXPECT_EQ(t.Char(top + 3, 19), 0x2588u);
    EXPECT_EQ(t.Text(top + 2, 29, 48), "Mervano Door Works  ");
    EXPECT_EQ(t.Text(top + 3, 23, 56), "Copyright 1994 All Rights Reserved");
    for (int column = 23; column <= 56; ++column)
        EXPECT_EQ(t.Foreground(top + 3, column), BrightWhite) << column;

    // The introduction follows in yellow, its prompt in green.
    const int count = t.RowWith("(12 current listings)");
    ASSERT_GT(count, top + 4);
    EXPECT_EQ(t.Foreground(count, 14), BrightYellow);
    const int prompt = t.RowWith("Type (Q)uit");
    ASSERT_GT(prompt, count);
    EXPECT_EQ(t.Foreground(prompt, 14), BrightGreen);
}

TEST(CallerScreen, ListingLinesInTheirColours) {
    Session s(Mode::FossilAnsi);
    s.m.AddFile("MERVANO.CNF", Config(1, 1, {"ACME"}));
    s.m.AddFile(
        "MERVANO.AAA",
        DosText({ListingLine("ACME", 'Y', "Acme Widgets"), ListingLine("ACME", 'G', "green line"),
                 ListingLine("ACME", 'R', "red line"), ListingLine("ACME", 'C', "cyan line"),
                 ListingLine("ACME", 'P', "magenta line"), ListingLine("ACME", 'B', "blue line"),
                 ListingLine("ACME", 'y', "plain line"), ListingLine("ACME", '!', "")}));
    s.Enter().Expect(SinglePrompt).Answer("1\r").Expect(EndPrompt).Answer("\r");
    s.Expect(SinglePrompt).Answer("\r");
    ASSERT_EQ(s.Run(), 0);
    ASSERT_TRUE(s.m.ScriptDone());
    // The caller's screen as the listing's last prompt stands on it.
    const std::string out = s.Output();
    const std::size_t end = out.find(EndPrompt);
    ASSERT_NE(end, std::string::npos);
    Terminal t;
    t.Feed(out.substr(0, end + EndPrompt.size()));

    struct Expected {
        const char* text;
        int colour;
    } lines[] = {{"Acme Widgets", BrightYellow},  {"green line", BrightGreen},
                 {"red line", BrightRed},         {"cyan line", BrightCyan},
                 {"magenta line", BrightMagenta}, {"blue line", BrightBlue},
                 {"plain line", BrightWhite}};
    int previous = 0;
    for (const Expected& e : lines) {
        SCOPED_TRACE(e.text);
        const int row = t.RowWith(e.text);
        ASSERT_GT(row, previous);
        previous = row;
        EXPECT_EQ(t.Text(row, 1, static_cast<int>(std::string(e.text).size())), e.text);
        EXPECT_EQ(t.Foreground(row, 1), e.colour);
        EXPECT_TRUE(t.Cell(row, 1).attrs.bold);
    }
    const int time = t.RowWith("Time Remaining = 60 Minutes");
    EXPECT_EQ(time, previous + 2);  // after the end marker's blank line
    EXPECT_EQ(t.Foreground(time, 1), BrightYellow);
    const int prompt = t.RowWith("Press ENTER To Continue - >");
    EXPECT_EQ(prompt, time + 1);
    EXPECT_EQ(t.Foreground(prompt, 1), BrightGreen);
}

// libvterm is a VT-style terminal: its ESC [2J leaves the cursor where it was, as xterm's
// and PuTTY's do. Each screen must still be drawn from the top, right under the line end
// that follows the clear, where an ANSI-BBS terminal (which homes on ESC [2J) draws it.
TEST(CallerScreen, VtStyleTerminalShowsEachMenuPageFromTheTop) {
    std::vector<std::string> page;
    for (int row = 1; row <= 19; ++row) page.push_back("Page row " + std::to_string(row));
    Session s(Mode::FossilAnsi);
    s.m.AddFile("MERVANO.CNF", Config(3, 2, {}));
    s.m.AddFile("MENU1.ANS", DosText(page));
    s.m.AddFile("MENU2.ANS", DosText({"Second page"}));
    s.Enter().Expect(FirstPrompt).Answer("\r").Expect(LastPrompt).Answer("t\r");
    s.Expect(FirstPrompt).Answer("q\r");
    ASSERT_EQ(s.Run(), 0);
    ASSERT_TRUE(s.m.ScriptDone());

    const std::string out = s.Output();
    // The caller's screen as each menu page's prompt stands on it.
    std::size_t from = 0;
    for (int shown = 1; shown <= 3; ++shown) {
        SCOPED_TRACE(shown);
        const std::string& prompt = shown == 2 ? LastPrompt : FirstPrompt;
        const std::size_t at = out.find(prompt, from);
        ASSERT_NE(at, std::string::npos);
        from = at + prompt.size();
        Terminal t;
        t.Feed(out.substr(0, from));
        if (shown == 2) {
            EXPECT_EQ(t.RowWith("Second page"), 2);
            continue;
        }
        for (int row = 1; row <= 19; ++row) {
            EXPECT_EQ(t.Text(row + 1, 1, 80),
                      page[static_cast<std::size_t>(row - 1)] +
                          std::string(80 - page[static_cast<std::size_t>(row - 1)].size(), ' '))
                << row;
        }
        EXPECT_EQ(t.RowWith("Time Remaining"), 22);
    }
}

}  // namespace
}  // namespace apptest
