// Runs of plain characters on the local screen go straight into video memory; where a run
// meets the end of a line, the bottom of the screen, a control byte or an escape sequence,
// the screen must come out as the teletype and the ANSI console driver leave it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/screen.h"
#include "platform/video.h"

namespace {

struct RunCase {
    const char* name;
    int startRow;
    std::string text;   // through the ANSI console driver
    int row;            // a row to look at afterwards, from 0
    std::string cells;  // its first characters
    std::string attrs;  // their attributes, one hex digit a cell ('7' is 07h, 'C' is 0Ch)
    int cursorRow;
    int cursorColumn;
};

std::string Cells(const LocalScreen& s, int row, std::size_t n) {
    std::string r;
    for (std::size_t c = 0; c < n; ++c)
        r.push_back(static_cast<char>(s.CharAt(row, static_cast<int>(c))));
    return r;
}

std::string Attrs(const LocalScreen& s, int row, std::size_t n) {
    std::string r;
    for (std::size_t c = 0; c < n; ++c)
        r.push_back("0123456789ABCDEF"[s.AttrAt(row, static_cast<int>(c)) & 0x0F]);
    return r;
}

TEST(LocalScreenRuns, EndAsTheTeletypeAndTheAnsiDriverLeaveThem) {
    const std::string wide(79, 'a');
    const RunCase cases[] = {
        {"a run up to the last column, then past it", 0, wide + "bc", 1, "c", "7", 1, 1},
        {"the last column holds the run's last character", 0, wide + "b", 0,
         std::string(78, 'a') + "ab", std::string(80, '7'), 1, 0},
        {"past the last cell the screen scrolls", 24, wide + "bc", 24, "c ", "77", 24, 1},
        {"the row above keeps the scrolled run", 24, wide + "bc", 23, wide + "b",
         std::string(80, '7'), 24, 1},
        {"an escape sequence inside a run", 0, "ab\x1b[1;31mcd\x1b[0me", 0, "abcde", "77CC7", 0, 5},
        {"an unknown escape shows as a character", 0, "a\x1bxb", 0, "a\x1bxb", "7777", 0, 4},
        {"tab, backspace and carriage return inside a run", 0, "ab\tc\bd\re", 0, "eb      d",
         "777777777", 0, 1},
        {"a line feed keeps the column", 3, "ab\ncd", 4, "  cd", "7777", 4, 4},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_unique<LocalScreen>();
        screen->cursorRow = c.startRow;
        for (char ch : c.text) screen->AnsiOut(static_cast<std::uint8_t>(ch));
        EXPECT_EQ(Cells(*screen, c.row, c.cells.size()), c.cells);
        EXPECT_EQ(Attrs(*screen, c.row, c.attrs.size()), c.attrs);
        EXPECT_EQ(screen->cursorRow, c.cursorRow);
        EXPECT_EQ(screen->cursorColumn, c.cursorColumn);
    }
}

TEST(LocalScreenRuns, FollowTheVideoModeTheProgramSets) {
    auto screen = std::make_unique<LocalScreen>();
    // The program switches to monochrome by the BIOS data byte, as the mode set does.
    screen->Write(BiosDataSegment, BiosVideoModeOffset, 7);
    screen->textAttr = 0x0F;
    for (char ch : std::string("mono")) screen->CrtOut(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(screen->Read(MonoVideoSegment, 0), 'm');
    EXPECT_EQ(screen->Read(MonoVideoSegment, 7), 0x0F);
    EXPECT_EQ(screen->Read(ColorVideoSegment, 0), ' ');
    screen->SetVideoMode(3);
    screen->AnsiOut('c');
    EXPECT_EQ(screen->Read(ColorVideoSegment, 8), 'c');
    EXPECT_EQ(screen->Read(MonoVideoSegment, 8), 0);
}

TEST(LocalScreenRuns, EveryCharacterIsAChangeAPainterSees) {
    auto screen = std::make_unique<LocalScreen>();
    const std::uint64_t before = screen->version;
    for (char ch : std::string("plain")) screen->AnsiOut(static_cast<std::uint8_t>(ch));
    EXPECT_GE(screen->version, before + 5);
}

}  // namespace
