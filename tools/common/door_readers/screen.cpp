#include "tools/common/door_readers/screen.h"

#include "platform/video.h"

namespace tools {

void SetCell(LocalScreen& screen, int row, int column, std::uint8_t ch, std::uint8_t attr) {
    const auto offset = static_cast<std::uint16_t>((row * LocalScreen::Columns + column) * 2);
    screen.Write(ColorVideoSegment, offset, ch);
    screen.Write(ColorVideoSegment, static_cast<std::uint16_t>(offset + 1), attr);
}

}  // namespace tools
