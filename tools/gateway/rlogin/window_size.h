// The window size an rlogin client sends once the server has asked for it, and again at each
// change: two bytes 0xFF, two 's', then rows, columns, and the width and height in pixels,
// 16 bits each, high byte first (RFC 1282). The control may come anywhere in the caller's
// stream and split across reads; it is cut out, and every other byte passes as it came (two
// 0xFF not followed by "ss" too).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "tools/common/events/byte_queue.h"

namespace tools {

class WindowSizeScanner {
  public:
    // The caller's bytes go to `keys`; true when a window size came with them.
    bool Feed(std::string_view bytes, ByteQueue& keys);
    // The last size sent; 0 until one came.
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }

  private:
    static constexpr std::size_t ControlSize = 12;
    static constexpr std::array<char, 4> Cookie = {'\xFF', '\xFF', 's', 's'};

    void Take();

    std::array<char, ControlSize> held_{};
    std::size_t length_ = 0;  // bytes of a control held so far
    int rows_ = 0;
    int columns_ = 0;
};

}  // namespace tools
