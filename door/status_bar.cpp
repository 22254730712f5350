#include "door/status_bar.h"

#include "console/output.h"
#include "door/door_info.h"
#include "platform/crt.h"
#include "platform/runtime.h"
#include "platform/video.h"

namespace {

constexpr std::uint8_t BorderAttr = 0x09;  // light blue on black
constexpr std::uint8_t LineAttr = 0x0F;    // bright white on black
constexpr std::uint8_t BorderChar = 0xCD;  // double horizontal line
constexpr std::size_t BorderLength = 78;
constexpr std::size_t StatusLength = 79;

String BorderText() {
    String border;
    for (std::size_t i = 0; i < BorderLength; ++i) border.Append(BorderChar);
    return border;
}

String StatusLine() {
    String line(" NAME: ");
    line.Append(DoorInfo.CallerName);
    line.Append("  PORT: ");
    String port = SignedToText(DoorInfo.PortNumber);
    port.Truncate(1);
    line.Append(port);
    line.Append("   BAUD: ");
    line.Append(UnsignedToText(DoorInfo.BaudRate));
    line.Truncate(StatusLength);
    line.Append("  TIME LEFT: ");
    line.Append(SignedToText(DoorInfo.MinutesLeft));
    line.Append("  ");
    line.Truncate(StatusLength);
    return line;
}

}  // namespace

void ClearScreen() {
    CrtClearScreen();
    // ESC [H after ESC [2J: an ANSI-BBS terminal homes the cursor on the clear, a VT-style
    // one (xterm, PuTTY) does not and would draw the next screen from where the cursor was.
    SendLine(DoorInfo.AnsiMode ? "\x1b[2J\x1b[H" : "\x0a\x0c");
    DrawStatusBar();
}

void DrawStatusBar() {
    const String border = BorderText();
    VideoWriteAt(1, 23, BorderAttr, border);
    VideoWriteAt(1, 24, LineAttr, StatusLine());
    VideoWriteAt(1, 25, BorderAttr, border);
}

void VideoWriteAt(std::int16_t column, std::int16_t row, std::uint8_t attribute,
                  const String& text) {
    const std::size_t length = text.Length() < 80 ? text.Length() : 80;
    for (std::size_t i = 1; i <= length; ++i) {
        const std::int32_t cellColumn = column + static_cast<std::int32_t>(i) - 1;
        // A cell off the screen is a fatal range error before anything is stored for it.
        if (row < 1 || row > 25 || cellColumn < 1 || cellColumn > 80) RunError(ErrorRangeCheck);
        const std::uint16_t segment = MemRead(BiosDataSegment, BiosVideoModeOffset) == 7
                                          ? MonoVideoSegment
                                          : ColorVideoSegment;
        const auto offset = static_cast<std::uint16_t>((row - 1) * 160 + (cellColumn - 1) * 2);
        MemWrite(segment, offset, text[i - 1]);
        MemWrite(segment, static_cast<std::uint16_t>(offset + 1), attribute);
    }
}
