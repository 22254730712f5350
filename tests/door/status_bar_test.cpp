// The sysop's status bar on rows 23 to 25, written straight into video memory, and the
// screen clear that sends the caller's clear sequence and redraws the bar.
#include "door/status_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "console/output.h"
#include "door/drop_files.h"
#include "door/time_limit.h"
#include "platform/fossil.h"
#include "platform/video.h"
#include "support/door_fixture.h"

namespace doortest {
namespace {

constexpr char Mark = 'x';
constexpr std::uint8_t MarkAttr = 0x42;
const std::string Border(78, '\xCD');

class StatusBarTest : public DoorTest {
  protected:
    // Every cell of both video segments marked, so that untouched cells can be told.
    void MarkScreen() {
        for (std::uint16_t segment : {MonoVideoSegment, ColorVideoSegment})
            for (std::uint16_t offset = 0; offset < 25 * 160; offset += 2) {
                MemWrite(segment, offset, Mark);
                MemWrite(segment, static_cast<std::uint16_t>(offset + 1), MarkAttr);
            }
    }

    static std::string Marked(const std::string& text) {
        return text + std::string(80 - text.size(), Mark);
    }

    // The cells of a row hold the text with the attribute and are marked after it.
    void ExpectRow(int row, const std::string& text, std::uint8_t attr) {
        EXPECT_EQ(m_.ScreenRow(row), Marked(text)) << "row " << row;
        for (int column = 1; column <= 80; ++column)
            EXPECT_EQ(m_.ScreenAttr(row, column),
                      column <= static_cast<int>(text.size()) ? attr : MarkAttr)
                << "row " << row << " column " << column;
    }

    void SetRecord(const std::string& name, std::int16_t port, std::uint16_t baud,
                   std::int16_t minutes) {
        DoorInfo.CallerName = std::string_view(name);
        DoorInfo.PortNumber = port;
        DoorInfo.BaudRate = baud;
        DoorInfo.MinutesLeft = minutes;
    }
};

TEST_F(StatusBarTest, StatusLinePiecesAndCuts) {
    const std::string name30(30, 'N');
    struct Case {
        std::string name;
        std::int16_t port;
        std::uint16_t baud;
        std::int16_t minutes;
        std::string line;
    } cases[] = {
        {"JOHN CALLER", 2, 2400, 45, " NAME: JOHN CALLER  PORT: 2   BAUD: 2400  TIME LEFT: 45  "},
        {"", 0, 0, 0, " NAME:   PORT: 0   BAUD: 0  TIME LEFT: 0  "},
        {"A", 12, 65535, 5, " NAME: A  PORT: 1   BAUD: 65535  TIME LEFT: 5  "},
        {"A", -3, 300, -3, " NAME: A  PORT: -   BAUD: 300  TIME LEFT: -3  "},
        {"A", 32767, 9600, 1500, " NAME: A  PORT: 3   BAUD: 9600  TIME LEFT: 1500  "},
        // 81 characters: both closing blanks go.
        {name30, 4, 19200, -12345,
         " NAME: " + name30 + "  PORT: 4   BAUD: 19200  TIME LEFT: -12345"},
        // 80 characters: one closing blank goes.
        {name30, 4, 19200, 12345,
         " NAME: " + name30 + "  PORT: 4   BAUD: 19200  TIME LEFT: 12345 "},
        {name30, 1, 38400, -32768,
         " NAME: " + name30 + "  PORT: 1   BAUD: 38400  TIME LEFT: -32768"},
    };
    for (const Case& c : cases) {
        MarkScreen();
        SetRecord(c.name, c.port, c.baud, c.minutes);
        DrawStatusBar();
        ASSERT_LE(c.line.size(), 79u);
        SCOPED_TRACE(c.line);
        ExpectRow(24, c.line, 0x0F);
    }
    EXPECT_EQ(cases[0].line.size(), 57u);
}

TEST_F(StatusBarTest, BordersOnRows23And25AndNothingElseTouched) {
    MarkScreen();
    m_.Screen().cursorRow = 5;
    m_.Screen().cursorColumn = 7;
    SetRecord("JOHN CALLER", 2, 2400, 45);
    DrawStatusBar();
    ExpectRow(23, Border, 0x09);
    ExpectRow(25, Border, 0x09);
    for (int row = 1; row <= 22; ++row) ExpectRow(row, "", 0);
    // The bar reaches neither the caller nor the cursor.
    EXPECT_EQ(m_.Screen().cursorRow, 5);
    EXPECT_EQ(m_.Screen().cursorColumn, 7);
    EXPECT_EQ(m_.ConsoleOutput(), "");
    EXPECT_TRUE(m_.FossilCalls().empty());
}

TEST_F(StatusBarTest, MonochromeModeWritesSegmentB000) {
    struct Case {
        std::uint8_t mode;
        std::uint16_t written, untouched;
    } cases[] = {{7, MonoVideoSegment, ColorVideoSegment},
                 {3, ColorVideoSegment, MonoVideoSegment},
                 {2, ColorVideoSegment, MonoVideoSegment},
                 {0x13, ColorVideoSegment, MonoVideoSegment}};
    for (const Case& c : cases) {
        MarkScreen();
        m_.SetVideoMode(c.mode);
        SetRecord("JOHN", 1, 2400, 9);
        DrawStatusBar();
        const std::uint16_t row23 = 22 * 160, row24 = 23 * 160;
        EXPECT_EQ(MemRead(c.written, row23), 0xCD) << int{c.mode};
        EXPECT_EQ(MemRead(c.written, row23 + 1), 0x09) << int{c.mode};
        EXPECT_EQ(MemRead(c.written, row24 + 2), 'N') << int{c.mode};
        EXPECT_EQ(MemRead(c.written, row24 + 3), 0x0F) << int{c.mode};
        for (std::uint16_t offset = 0; offset < 25 * 160; offset += 2)
            ASSERT_EQ(MemRead(c.untouched, offset), Mark) << int{c.mode} << " at " << offset;
    }
}

TEST_F(StatusBarTest, VideoWriteAtStoresGlyphsWithoutMovingTheCursor) {
    MarkScreen();
    VideoWriteAt(5, 3, 0x1E, String("\x07\x08\x0d\x0a\x1b[2J"));
    EXPECT_EQ(m_.ScreenRow(3), "xxxx\x07\x08\x0d\x0a\x1b[2J" + std::string(68, Mark));
    EXPECT_EQ(m_.ScreenAttr(3, 5), 0x1E);
    EXPECT_EQ(m_.ScreenAttr(3, 12), 0x1E);
    EXPECT_EQ(m_.ScreenAttr(3, 13), MarkAttr);
    EXPECT_EQ(m_.Screen().cursorRow, 0);
    EXPECT_EQ(m_.Screen().cursorColumn, 0);
    EXPECT_EQ(m_.Screen().bells, 0);

    // The last cell of the screen, and an empty text that writes nothing.
    VideoWriteAt(80, 25, 0x70, String("Z"));
    EXPECT_EQ(m_.ScreenRow(25), std::string(79, Mark) + "Z");
    EXPECT_EQ(m_.ScreenAttr(25, 80), 0x70);
    VideoWriteAt(1, 1, 0x70, String());
    ExpectRow(1, "", 0);
}

TEST_F(StatusBarTest, VideoWriteAtTakesTheFirst80Characters) {
    MarkScreen();
    std::string text;
    for (int i = 0; i < 81; ++i) text.push_back(static_cast<char>('0' + i % 10));
    VideoWriteAt(1, 10, 0x0F, String(text));
    ExpectRow(10, text.substr(0, 80), 0x0F);
    ExpectRow(11, "", 0);
}

// A write off the screen is fatal: the cells before the offending one are stored.
struct OffScreen {
    std::int16_t column, row;
    std::size_t length;
    int stored;  // cells written from the start column before the end
} CurrentWrite;

void WriteOffScreen() {
    InstallDoorExit();
    VideoWriteAt(CurrentWrite.column, CurrentWrite.row, 0x0F,
                 String(std::string(CurrentWrite.length, 'W')));
}

TEST_F(StatusBarTest, VideoWriteOffTheScreenIsFatalAndEndsWithZero) {
    const OffScreen cases[] = {
        {1, 0, 1, 0},  {1, 26, 1, 0},  {1, -1, 5, 0},  {0, 1, 1, 0},   {81, 1, 1, 0},
        {-5, 1, 3, 0}, {75, 1, 10, 6}, {2, 1, 81, 79}, {80, 25, 2, 1},
    };
    for (const OffScreen& c : cases) {
        MarkScreen();
        CurrentWrite = c;
        const std::size_t shown = m_.ConsoleOutput().size();
        EXPECT_EQ(m_.Run(WriteOffScreen), 0) << c.column << "," << c.row;
        EXPECT_EQ(m_.ConsoleOutput().size(), shown) << c.column << "," << c.row;
        if (c.row >= 1 && c.row <= 25) {
            const std::string row = m_.ScreenRow(c.row);
            EXPECT_EQ(std::count(row.begin(), row.end(), 'W'), c.stored)
                << c.column << "," << c.row;
            if (c.stored > 0) {
                EXPECT_EQ(row.find('W'), static_cast<std::size_t>(c.column - 1));
            }
        }
        for (int row = 1; row <= 25; ++row) {
            if (row != c.row) {
                ASSERT_EQ(m_.ScreenRow(row), Marked("")) << row;
            }
        }
    }
    // Without the door's exit the run time reports it as a range error.
    EXPECT_EQ(m_.Run([] { VideoWriteAt(1, 26, 0x0F, String("W")); }), ErrorRangeCheck);
    EXPECT_NE(m_.ConsoleOutput().find("Runtime error 201"), std::string::npos);
}

TEST_F(StatusBarTest, ClearSendsTheClearSequenceAsALineAndRedrawsTheBar) {
    struct Case {
        bool ansi;
        std::string bytes;
    } cases[] = {{false, "\x0a\x0c\x0d\x0a"}, {true, "\x1b[2J\x1b[H\x0d\x0a"}};
    for (const Case& c : cases) {
        ResetProgramState();
        sim::SimMachine fresh;
        fresh.AttachFossilCaller(0);
        fresh.AddFile("DOOR.SYS",
                      DosText({"JOHN CALLER", "1", "2400", "30", c.ansi ? "GR" : "M", "1"}));
        ReadDoorSys();
        for (int row = 1; row <= 25; ++row)
            VideoWriteAt(1, static_cast<std::int16_t>(row), 0x42, String(std::string(80, Mark)));
        ClearScreen();
        EXPECT_EQ(fresh.LineOutput(), c.bytes) << c.ansi;
        EXPECT_EQ(fresh.ScreenRow(23), Border + "  ") << c.ansi;
        EXPECT_EQ(fresh.ScreenRow(24).substr(0, 57),
                  " NAME: JOHN CALLER  PORT: 1   BAUD: 2400  TIME LEFT: 30  ")
            << c.ansi;
        EXPECT_EQ(fresh.ScreenRow(24).substr(57), std::string(23, ' ')) << c.ansi;
        EXPECT_EQ(fresh.ScreenRow(25), Border + "  ") << c.ansi;
        for (int row = 3; row <= 22; ++row)
            EXPECT_EQ(fresh.ScreenRow(row), std::string(80, ' ')) << c.ansi << " row " << row;
        // The mirror of the sequence leaves the cursor at the start of a line below the top.
        EXPECT_EQ(fresh.Screen().cursorColumn, 0) << c.ansi;
        EXPECT_GT(fresh.Screen().cursorRow, 0) << c.ansi;
    }
}

TEST_F(StatusBarTest, LocalClearGoesToTheLocalConsoleOnly) {
    m_.AddFile("DOOR.SYS", DosText({"SYSOP", "0", "0", "30", "M", "1"}));
    ReadDoorSys();
    const std::size_t calls = m_.FossilCalls().size();
    ClearScreen();
    EXPECT_EQ(m_.ConsoleOutput(), "\x0a\x0c\x0d\x0a");
    EXPECT_EQ(m_.FossilCalls().size(), calls);
    const std::string line = " NAME: SYSOP  PORT: 0   BAUD: 0  TIME LEFT: 30  ";
    EXPECT_EQ(m_.ScreenRow(24).substr(0, line.size()), line);
}

TEST_F(StatusBarTest, OnlyAClearRedrawsTheBar) {
    m_.AttachFossilCaller(0);
    m_.SetTime(10, 0);
    m_.AddFile("DOOR.SYS", DosText({"JOHN CALLER", "1", "2400", "30", "GR", "1"}));
    ReadDoorSys();
    const std::string before = " NAME: JOHN CALLER  PORT: 1   BAUD: 2400  TIME LEFT: 30  ";
    const std::string after = " NAME: JOHN CALLER  PORT: 1   BAUD: 2400  TIME LEFT: 20  ";
    ClearScreen();
    EXPECT_EQ(m_.ScreenRow(24).substr(0, before.size()), before);

    // A time display changes the minutes, not the bar.
    m_.SetTime(10, 10);
    ShowTimeRemaining();
    EXPECT_EQ(DoorInfo.MinutesLeft, 20);
    EXPECT_EQ(m_.ScreenRow(24).substr(0, before.size()), before);

    // Output that reaches the bottom scrolls the bar away with everything else.
    for (int i = 0; i < 25; ++i) SendLine(String("LINE " + std::to_string(i)));
    for (int row = 23; row <= 25; ++row) {
        EXPECT_EQ(m_.ScreenRow(row).find(before), std::string::npos) << row;
        EXPECT_EQ(m_.ScreenRow(row).find(Border), std::string::npos) << row;
    }

    ClearScreen();
    EXPECT_EQ(m_.ScreenRow(23), Border + "  ");
    EXPECT_EQ(m_.ScreenRow(24).substr(0, after.size()), after);
    EXPECT_EQ(m_.ScreenRow(25), Border + "  ");
}

}  // namespace
}  // namespace doortest
