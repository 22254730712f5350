// The title screen: drop file, port, carrier, and the five-line banner in one of two sets.
#include "app/title.h"

#include <string_view>

#include "console/output.h"
#include "door/door_exit.h"
#include "door/door_info.h"
#include "door/drop_files.h"
#include "door/status_bar.h"
#include "serial/port_ops.h"
#include "serial/uart_driver.h"

namespace {

constexpr std::string_view TitleText = "Mervano Registry Version 2.0";
constexpr std::string_view MakerField = "Mervano Door Works  ";
constexpr std::string_view RightsField = "Copyright 1994 All Rights Reserved";
static_assert(TitleText.size() == 28);
static_assert(MakerField.size() == 20);
static_assert(RightsField.size() == 34);

constexpr std::uint8_t TopLeft = 0xD5;
constexpr std::uint8_t TopRight = 0xB8;
constexpr std::uint8_t BottomLeft = 0xD4;
constexpr std::uint8_t BottomRight = 0xBE;
constexpr std::uint8_t Rule = 0xCD;
constexpr std::uint8_t Side = 0xB3;
constexpr std::uint8_t Solid = 0xDB;
constexpr int RuleWidth = 59;

constexpr std::string_view BoxColour = "\x1b[0;1;34;40m";
constexpr std::string_view Blue = "\x1b[34m";
constexpr std::string_view Yellow = "\x1b[33m";
constexpr std::string_view Cyan = "\x1b[36m";
constexpr std::string_view White = "\x1b[37m";
constexpr std::string_view Margin = "\x1b[8C";

void Repeat(String& line, std::uint8_t ch, int count) {
    for (int i = 0; i < count; ++i) line.Append(ch);
}

void Blanks(String& line, int count) {
    Repeat(line, ' ', count);
}

void BlockPattern(String& line) {
    static constexpr std::uint8_t Pattern[] = {0xDD, ' ', 0xDC, ' ', 0xDC, ' ', 0xDC, ' ', 0xDE};
    for (std::uint8_t ch : Pattern) line.Append(ch);
}

void RuleLine(String& line, std::uint8_t left, std::uint8_t right) {
    line.Append(left);
    Repeat(line, Rule, RuleWidth);
    line.Append(right);
}

void SendPlainBanner() {
    String line;
    Blanks(line, 8);
    RuleLine(line, TopLeft, TopRight);
    SendLine(line);

    line.Clear();
    Blanks(line, 8);
    line.Append(Side);
    Blanks(line, 14);
    line.Append(TitleText);
    Blanks(line, 17);
    line.Append(Side);
    SendLine(line);

    line.Clear();
    Blanks(line, 8);
    line.Append(Side);
    Blanks(line, 1);
    BlockPattern(line);
    Blanks(line, 9);
    line.Append(MakerField);
    Blanks(line, 10);
    BlockPattern(line);
    Blanks(line, 1);
    line.Append(Side);
    SendLine(line);

    line.Clear();
    Blanks(line, 8);
    line.Append(Side);
    Blanks(line, 1);
    Repeat(line, Solid, 9);
    Blanks(line, 3);
    line.Append(RightsField);
    Blanks(line, 2);
    Repeat(line, Solid, 9);
    Blanks(line, 1);
    line.Append(Side);
    SendLine(line);

    line.Clear();
    Blanks(line, 8);
    RuleLine(line, BottomLeft, BottomRight);
    SendLine(line);
}

// Gaps are skipped with cursor-forward sequences; after line 1 only the foreground is
// changed, so the bold of line 1 makes every colour bright.
void SendAnsiBanner() {
    String line;
    Blanks(line, 8);
    line.Append(BoxColour);
    RuleLine(line, TopLeft, TopRight);
    SendLine(line);

    line.Clear();
    Blanks(line, 8);
    line.Append(Side);
    line.Append("\x1b[15C");
    line.Append(Yellow);
    line.Append(TitleText);
    line.Append("\x1b[15C");
    line.Append(Blue);
    Blanks(line, 1);
    line.Append(Side);
    SendLine(line);

    line.Clear();
    line.Append(Margin);
    line.Append(Side);
    Blanks(line, 1);
    line.Append(Cyan);
    BlockPattern(line);
    line.Append("\x1b[9C");
    line.Append(MakerField);
    line.Append("\x1b[10C");
    BlockPattern(line);
    Blanks(line, 1);
    line.Append(Blue);
    line.Append(Side);
    SendLine(line);

    line.Clear();
    line.Append(Margin);
    line.Append(Side);
    Blanks(line, 1);
    line.Append(Cyan);
    Repeat(line, Solid, 9);
    Blanks(line, 3);
    line.Append(White);
    line.Append(RightsField);
    Blanks(line, 2);
    line.Append(Cyan);
    Repeat(line, Solid, 9);
    line.Append(Blue);
    Blanks(line, 1);
    line.Append(Side);
    SendLine(line);

    line.Clear();
    line.Append(Margin);
    RuleLine(line, BottomLeft, BottomRight);
    SendLine(line);
}

}  // namespace

void ShowTitle() {
    ReadDoorSys();
    OpenPort();
    if (!CarrierDetected()) DoorExit();
    ClearScreen();
    if (DoorInfo.AnsiMode)
        SendAnsiBanner();
    else
        SendPlainBanner();
    if (!CarrierDetected()) DoorExit();
}
