#include "tools/gateway/core/cursor_report.h"

namespace tools {

namespace {
// "row;column" is at most a few digits each; anything longer is not a report.
constexpr std::size_t ParameterLimit = 16;
// Numbers are kept up to this; a terminal has no more rows or columns than that.
constexpr int NumberCap = 99999;
}  // namespace

bool CursorReportScanner::Feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (found_) break;
        switch (state_) {
            case State::Text:
                if (c == '\x1b') state_ = State::Escape;
                break;
            case State::Escape:
                state_ = c == '[' ? State::Parameters : State::Text;
                if (c == '\x1b') state_ = State::Escape;
                length_ = 0;
                digits_ = false;
                separators_ = 0;
                numbers_[0] = numbers_[1] = 0;
                break;
            case State::Parameters:
                if (c >= '0' && c <= '9' && ++length_ <= ParameterLimit) {
                    digits_ = true;
                    int& number = numbers_[separators_];
                    if (number <= NumberCap) number = number * 10 + (c - '0');
                } else if (c == ';' && digits_ && separators_ == 0 && ++length_ <= ParameterLimit) {
                    digits_ = false;
                    separators_ = 1;
                } else if (c == 'R' && digits_ && separators_ == 1) {
                    found_ = true;
                    row_ = numbers_[0];
                    column_ = numbers_[1];
                } else {
                    state_ = c == '\x1b' ? State::Escape : State::Text;
                }
                break;
        }
    }
    return found_;
}

}  // namespace tools
