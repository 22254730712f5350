// ANSI detection the way boards do it: the gateway sends ESC [ 6n (report the cursor
// position) and a terminal that understands ANSI answers ESC [ row ; column R. This scanner
// finds that answer among whatever else the caller sends, and keeps where the cursor was.
#pragma once

#include <cstddef>
#include <string_view>

namespace tools {

class CursorReportScanner {
  public:
    inline static constexpr std::string_view Request = "\x1b[6n";

    // True once a report has been seen, in this piece or an earlier one.
    bool Feed(std::string_view bytes);
    bool Found() const { return found_; }
    // The first report's position, from 1 (meaningful once Found).
    int Row() const { return row_; }
    int Column() const { return column_; }

  private:
    enum class State { Text, Escape, Parameters };
    State state_ = State::Text;
    std::size_t length_ = 0;  // parameter bytes so far
    bool digits_ = false;     // the current number has a digit
    int separators_ = 0;
    int numbers_[2] = {0, 0};
    bool found_ = false;
    int row_ = 0;
    int column_ = 0;
};

}  // namespace tools
