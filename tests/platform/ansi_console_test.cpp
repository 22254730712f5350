// The local screen's ANSI console driver against a real terminal emulator (libvterm): for
// the sequences both read alike (erases, tabs, colours, cursor moves), the same bytes must
// leave the same cells, colours and cursor on both. (Not compared: what they read apart on
// purpose, ESC[2J homing the cursor and a line wrapped at once at column 80, as ANSI.SYS
// does; and ESC[s and ESC[u, which libvterm does not take.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/screen.h"
#include "support/terminal_view.h"

namespace {

// A cell as both screens can show it: the character, ANSI colour numbers and brightness.
struct Shown {
    char32_t ch;
    int foreground;
    bool bright;
    int background;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "'" << static_cast<char>(s.ch) << "' fg " << s.foreground
               << (s.bright ? " bright" : "") << " bg " << s.background;
}

constexpr int PcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

Shown OnLocalScreen(const LocalScreen& screen, int row, int column) {
    const std::uint8_t attr = screen.AttrAt(row, column);
    return {screen.CharAt(row, column), PcToAnsi[attr & 0x07], (attr & 0x08) != 0,
            PcToAnsi[(attr >> 4) & 0x07]};
}

Shown OnTerminal(const e2e::TerminalView& view, int row, int column) {
    const int fg = view.Foreground(row, column);
    const int bg = view.Background(row, column);
    return {view.CharAt(row, column), fg < 0 ? 7 : fg, view.Bold(row, column), bg < 0 ? 0 : bg};
}

TEST(AnsiConsole, ReadsEraseTabColourAndCursorSequencesAsATerminalDoes) {
    const struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"erase to the end of the line, from the cursor", "\x1b[2;1HABCDEFGHIJ\x1b[2;4H\x1b[K"},
        {"erase to the end of the line in the background colour",
         "\x1b[3;1HXXXXXXXXXXXX\r\x1b[5C\x1b[44m\x1b[K\x1b[0mz"},
        {"erase to the end of the screen, from the cursor",
         "\x1b[1;1HLine one\r\nLine two\r\nLine three\r\nLine four\x1b[2;6H\x1b[J"},
        {"erase the whole screen", "Some text\r\nMore text\x1b[2J\x1b[HZ"},
        {"tab stops every eight columns",
         "a\tb\tc\r\n1234567\tx\r\n12345678\ty\r\n\t\t\t\tz\r\n\tw"},
        {"foreground, background and bright colours",
         "\x1b[31mR\x1b[1;32mG\x1b[0;44mB\x1b[33;41mY\x1b[0;1;37;40mW\x1b[mN\x1b[36;45mC"
         "\x1b[1mD\x1b[0m."},
        {"cursor moves, clamped at the edges",
         "\x1b[5;10HA\x1b[2AB\x1b[3BC\x1b[4CD\x1b[20DE\x1b[100AF\x1b[100CG\x1b[30;1HH"
         "\x1b[1;1H\x1b[5BI\x1b[;5HJ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalScreen screen;
        for (const char b : c.bytes) screen.AnsiOut(static_cast<std::uint8_t>(b));
        e2e::TerminalView view(LocalScreen::Rows, LocalScreen::Columns);
        view.Feed(c.bytes);
        int differences = 0;
        for (int r = 0; r < LocalScreen::Rows; ++r) {
            for (int col = 0; col < LocalScreen::Columns && differences < 5; ++col) {
                const Shown local = OnLocalScreen(screen, r, col);
                const Shown terminal = OnTerminal(view, r, col);
                if (local == terminal) continue;
                ++differences;
                ADD_FAILURE() << "row " << r + 1 << " column " << col + 1 << ": local screen "
                              << local << ", terminal " << terminal;
            }
        }
        EXPECT_EQ(screen.cursorRow, view.Cursor().row);
        EXPECT_EQ(screen.cursorColumn, view.Cursor().col);
        EXPECT_EQ(screen.unknownSequences, 0);
    }
}

}  // namespace
