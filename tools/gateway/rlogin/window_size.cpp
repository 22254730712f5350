#include "tools/gateway/rlogin/window_size.h"

#include "tools/common/telnet/filter.h"

namespace tools {

bool WindowSizeScanner::Feed(std::string_view bytes, ByteQueue& keys) {
    bool sized = false;
    for (const char c : bytes) {
        if (length_ < Cookie.size() && c != Cookie[length_]) {
            // Not a control after all: what was held is the caller's. The byte that broke
            // the match may start one itself (0xFF 0xFF 0xFF 's' 's' ...).
            std::size_t keep = 0;
            if (length_ == 2 && c == '\xFF') keep = 1;  // the last two 0xFF may still be one
            for (std::size_t i = 0; i < length_ - keep; ++i) keys.Push(held_[i]);
            length_ = keep;
            if (keep == 0 && c == Cookie[0]) {
                held_[length_++] = c;
                continue;
            }
            if (keep == 0) {
                keys.Push(c);
                continue;
            }
        }
        held_[length_++] = c;
        if (length_ == ControlSize) {
            Take();
            sized = true;
        }
    }
    return sized;
}

void WindowSizeScanner::Take() {
    const auto number = [this](std::size_t at) {
        return static_cast<int>(static_cast<unsigned char>(held_[at])) << 8 |
               static_cast<int>(static_cast<unsigned char>(held_[at + 1]));
    };
    length_ = 0;
    const int rows = number(4);
    const int columns = number(6);
    if (!PlausibleWindowSize(columns, rows)) return;  // as telnet's NAWS is read
    rows_ = rows;
    columns_ = columns;
}

}  // namespace tools
