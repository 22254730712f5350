// What mervano-console reads back from a door's status bar, drawn by the door's own code
// and carried over the console socket's screen message as a console receives it.
#include "tools/console/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "door/status_bar.h"
#include "platform/host/console_protocol.h"
#include "support/door_fixture.h"

namespace doortest {
namespace {

class ConsoleStatusBarTest : public DoorTest {
  protected:
    // The door's screen as a console sees it: taken into a screen message and given back.
    std::optional<tools::StatusLine> ReadAtConsole() {
        host::ConsoleScreen message;
        message.Take(m_.Screen());
        LocalScreen seen;
        EXPECT_TRUE(host::ConsoleScreen::Give(message.bytes, seen));
        return tools::ReadStatusBar(seen);
    }
};

TEST_F(ConsoleStatusBarTest, CallerAndMinutesComeBackFromTheBarTheDoorDraws) {
    const std::string name30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    struct Case {
        std::string name;
        std::int16_t minutes;
        std::uint8_t mode;
        std::string caller;  // as UTF-8
    } cases[] = {
        {"JOHN DOE", 45, 3, "JOHN DOE"},
        {"", 0, 3, ""},
        {"X  PORT: 9 Y", -3, 3, "X  PORT: 9 Y"},  // the label inside a name
        {"Ren\x82", 7, 7, "Ren\xC3\xA9"},         // code page 437, monochrome adapter
        {"A\x1B[2J", 1, 3, "A\xE2\x86\x90[2J"},   // a control byte is a glyph, never a control
        {name30, -12345, 3, name30},              // cut to 79: no closing blanks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_.SetVideoMode(c.mode);
        DoorInfo.CallerName = std::string_view(c.name);
        DoorInfo.PortNumber = 1;
        DoorInfo.BaudRate = 19200;
        DoorInfo.MinutesLeft = c.minutes;
        DrawStatusBar();
        const auto status = ReadAtConsole();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->caller, c.caller);
        EXPECT_EQ(status->minutesLeft, c.minutes);
    }
}

TEST_F(ConsoleStatusBarTest, NoBarOnTheScreenReadsAsNone) {
    EXPECT_FALSE(ReadAtConsole().has_value()) << "not drawn yet";
    DoorInfo.CallerName = std::string_view("JOHN DOE");
    DrawStatusBar();
    ASSERT_TRUE(ReadAtConsole().has_value());
    // Output that reaches the last row scrolls the bar away with everything else.
    m_.Screen().cursorRow = 24;
    m_.Screen().Teletype('\n', 0x07);
    EXPECT_FALSE(ReadAtConsole().has_value());
}

}  // namespace
}  // namespace doortest
