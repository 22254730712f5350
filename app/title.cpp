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

// Code page 437 box and block characters.
constexpr std::string_view TopLeft = "\xD5";
constexpr std::string_view TopRight = "\xB8";
constexpr std::string_view BottomLeft = "\xD4";
constexpr std::string_view BottomRight = "\xBE";
constexpr std::string_view Rule = "\xCD";
constexpr std::string_view Side = "\xB3";
constexpr std::string_view Solid = "\xDB";
constexpr std::string_view BlockPattern = "\xDD \xDC \xDC \xDC \xDE";
constexpr int RuleWidth = 59;

constexpr std::string_view BoxColour = "\x1b[0;1;34;40m";
constexpr std::string_view Blue = "\x1b[34m";
constexpr std::string_view Yellow = "\x1b[33m";
constexpr std::string_view Cyan = "\x1b[36m";
constexpr std::string_view White = "\x1b[37m";
constexpr std::string_view Margin = "\x1b[8C";

// A piece of a banner line, sent `Times` times over. A line is its pieces up to the first
// empty one.
struct Piece {
    std::string_view Text;
    int Times = 1;
};
constexpr int BannerLines = 5;
constexpr int MostPieces = 16;
using Banner = Piece[BannerLines][MostPieces];

// One line of a banner to a line of its table.
// clang-format off
constexpr Banner PlainBanner = {
    {{" ", 8}, {TopLeft}, {Rule, RuleWidth}, {TopRight}},
    {{" ", 8}, {Side}, {" ", 14}, {TitleText}, {" ", 17}, {Side}},
    {{" ", 8}, {Side}, {" "}, {BlockPattern}, {" ", 9}, {MakerField}, {" ", 10},
     {BlockPattern}, {" "}, {Side}},
    {{" ", 8}, {Side}, {" "}, {Solid, 9}, {" ", 3}, {RightsField}, {" ", 2}, {Solid, 9},
     {" "}, {Side}},
    {{" ", 8}, {BottomLeft}, {Rule, RuleWidth}, {BottomRight}},
};

// Gaps are skipped with cursor-forward sequences; after line 1 only the foreground is
// changed, so the bold of line 1 makes every colour bright.
constexpr Banner AnsiBanner = {
    {{" ", 8}, {BoxColour}, {TopLeft}, {Rule, RuleWidth}, {TopRight}},
    {{" ", 8}, {Side}, {"\x1b[15C"}, {Yellow}, {TitleText}, {"\x1b[15C"}, {Blue}, {" "},
     {Side}},
    {{Margin}, {Side}, {" "}, {Cyan}, {BlockPattern}, {"\x1b[9C"}, {MakerField},
     {"\x1b[10C"}, {BlockPattern}, {" "}, {Blue}, {Side}},
    {{Margin}, {Side}, {" "}, {Cyan}, {Solid, 9}, {" ", 3}, {White}, {RightsField},
     {" ", 2}, {Cyan}, {Solid, 9}, {Blue}, {" "}, {Side}},
    {{Margin}, {BottomLeft}, {Rule, RuleWidth}, {BottomRight}},
};
// clang-format on

void SendBanner(const Banner& banner) {
    for (const auto& pieces : banner) {
        String line;
        for (const Piece& piece : pieces) {
            if (piece.Text.empty()) break;
            for (int i = 0; i < piece.Times; ++i) line.Append(piece.Text);
        }
        SendLine(line);
    }
}

}  // namespace

void ShowTitle() {
    ReadDoorSys();
    OpenPort();
    if (!CarrierDetected()) DoorExit();
    ClearScreen();
    if (DoorInfo.AnsiMode)
        SendBanner(AnsiBanner);
    else
        SendBanner(PlainBanner);
    if (!CarrierDetected()) DoorExit();
}
