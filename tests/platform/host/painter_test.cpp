// The local screen painted onto a terminal, read back by a terminal emulator.
#include "platform/host/painter.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "support/terminal_view.h"

namespace host {
namespace {

void Put(LocalScreen& s, int row, int column, const std::string& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto offset =
            static_cast<std::uint16_t>((row * 80 + column + static_cast<int>(i)) * 2);
        s.Write(0xB800, offset, static_cast<std::uint8_t>(text[i]));
        s.Write(0xB800, static_cast<std::uint16_t>(offset + 1), attr);
    }
}

std::string Utf8(char32_t c) {
    std::string s;
    e2e::TerminalView::AppendUtf8(s, c);
    return s;
}

TEST(HostCp437, TableMatchesThePcCharacterSet) {
    EXPECT_EQ(base::Cp437ToUnicode('A'), U'A');
    EXPECT_EQ(base::Cp437ToUnicode(0x00), U' ');
    EXPECT_EQ(base::Cp437ToUnicode(0x01), U'\u263A');
    EXPECT_EQ(base::Cp437ToUnicode(0x7F), U'\u2302');
    EXPECT_EQ(base::Cp437ToUnicode(0x80), U'\u00C7');
    EXPECT_EQ(base::Cp437ToUnicode(0xB3), U'\u2502');
    EXPECT_EQ(base::Cp437ToUnicode(0xCD), U'\u2550');
    EXPECT_EQ(base::Cp437ToUnicode(0xDB), U'\u2588');
    EXPECT_EQ(base::Cp437ToUnicode(0xE1), U'\u00DF');
    EXPECT_EQ(base::Cp437ToUnicode(0xFE), U'\u25A0');
    std::string out;
    base::AppendCp437AsUtf8(out, 0xCD);
    base::AppendCp437AsUtf8(out, 0x82);
    base::AppendCp437AsUtf8(out, 'z');
    EXPECT_EQ(out, "\xE2\x95\x90\xC3\xA9z");
}

TEST(HostPainter, ShowsCellsGlyphsColoursAndCursor) {
    LocalScreen screen;
    Put(screen, 0, 0, "Hello", 0x1E);          // bright yellow on blue
    Put(screen, 5, 10, "\xCD\xCD\xB3", 0x0C);  // bright red box pieces
    Put(screen, 24, 75, "END\x01\x02", 0x47);  // white on red, last cells of the screen
    screen.cursorRow = 12;
    screen.cursorColumn = 40;

    ScreenPainter painter;
    painter.Resize(25, 80);
    const std::string bytes = painter.Paint(screen);
    e2e::TerminalView term(25, 80);
    term.Feed(bytes);

    EXPECT_EQ(term.Row(0).substr(0, 6), "Hello ");
    EXPECT_EQ(term.Foreground(0, 0), 11);
    EXPECT_EQ(term.Background(0, 0), 4);
    EXPECT_EQ(term.Row(5).substr(10, 9), Utf8(U'\u2550') + Utf8(U'\u2550') + Utf8(U'\u2502'));
    EXPECT_EQ(term.Foreground(5, 10), 9);
    EXPECT_EQ(term.Row(24).substr(75), "END" + Utf8(U'\u263A') + Utf8(U'\u263B'));
    EXPECT_EQ(term.Foreground(24, 79), 7);
    EXPECT_EQ(term.Background(24, 79), 1);
    EXPECT_EQ(term.Cursor().row, 12);
    EXPECT_EQ(term.Cursor().col, 40);
    EXPECT_EQ(bytes.find('\xCD'), std::string::npos) << "raw code page bytes reached the terminal";
}

TEST(HostPainter, RepaintsOnlyWhatChanged) {
    LocalScreen screen;
    Put(screen, 3, 0, "first text", 0x07);
    ScreenPainter painter;
    painter.Resize(25, 80);
    e2e::TerminalView term(25, 80);
    term.Feed(painter.Paint(screen));

    EXPECT_EQ(painter.Paint(screen), "") << "nothing changed, nothing sent";

    Put(screen, 3, 6, "TEXT", 0x0A);
    const std::string update = painter.Paint(screen);
    EXPECT_LT(update.size(), 60u) << "only the four changed cells go out";
    term.Feed(update);
    EXPECT_EQ(term.Row(3).substr(0, 12), "first TEXT  ");
    EXPECT_EQ(term.Foreground(3, 6), 10);
    EXPECT_EQ(term.Foreground(3, 0), 7);

    // A cursor move alone still goes out.
    screen.cursorRow = 20;
    screen.cursorColumn = 3;
    term.Feed(painter.Paint(screen));
    EXPECT_EQ(term.Cursor().row, 20);
    EXPECT_EQ(term.Cursor().col, 3);
}

TEST(HostPainter, SmallTerminalShowsWhatFitsAndSaysSo) {
    LocalScreen screen;
    Put(screen, 0, 0, std::string(80, 'x'), 0x07);
    Put(screen, 18, 0, "row nineteen", 0x07);
    Put(screen, 19, 0, "row twenty", 0x07);
    screen.cursorRow = 22;  // outside what is shown
    ScreenPainter painter;
    painter.Resize(20, 60);
    e2e::TerminalView term(20, 60);
    term.Feed(painter.Paint(screen));

    EXPECT_EQ(painter.ShownRows(), 19);
    EXPECT_EQ(painter.ShownColumns(), 60);
    EXPECT_EQ(term.Row(0), std::string(60, 'x'));
    EXPECT_EQ(term.Row(18).substr(0, 12), "row nineteen");
    EXPECT_NE(term.Row(19).find("80x25"), std::string::npos) << term.AllRows();
    EXPECT_EQ(term.Row(19).find("row twenty"), std::string::npos);
}

}  // namespace
}  // namespace host
