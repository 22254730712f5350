#include "platform/host/painter.h"

#include <algorithm>

#include "base/cp437.h"

namespace host {

namespace {

// PC colour numbers (blue = 1, red = 4) to ANSI ones (red = 1, blue = 4).
constexpr int PcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) {
    out.append(std::to_string(n));
}

}  // namespace

const char* ScreenPainter::EnterSequence() {
    return "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
}

const char* ScreenPainter::LeaveSequence() {
    return "\x1b[0m\x1b[?25h\x1b[?1049l";
}

std::string ScreenPainter::AsText(const LocalScreen& screen) {
    const auto blank = [&](int r, int c) {
        return screen.CharAt(r, c) == ' ' || screen.CharAt(r, c) == 0;
    };
    int lastRow = -1;
    for (int r = 0; r < LocalScreen::Rows; ++r)
        for (int c = 0; c < LocalScreen::Columns; ++c)
            if (!blank(r, c)) lastRow = r;
    ScreenPainter colours;
    std::string out;
    for (int r = 0; r <= lastRow; ++r) {
        int end = LocalScreen::Columns;
        while (end > 0 && blank(r, end - 1)) --end;
        for (int c = 0; c < end; ++c) {
            colours.SetAttr(out, screen.AttrAt(r, c));
            base::AppendCp437AsUtf8(out, screen.CharAt(r, c));
        }
        out.append("\x1b[0m\r\n");
        colours.attr_ = -1;
    }
    return out;
}

void ScreenPainter::Resize(int rows, int columns) {
    rows_ = rows > 0 ? rows : LocalScreen::Rows;
    columns_ = columns > 0 ? columns : LocalScreen::Columns;
    const bool small = rows_ < LocalScreen::Rows || columns_ < LocalScreen::Columns;
    // The notice takes the terminal's last row when it falls inside the screen.
    shownRows_ =
        std::min(LocalScreen::Rows, small && rows_ <= LocalScreen::Rows ? rows_ - 1 : rows_);
    shownColumns_ = std::min(LocalScreen::Columns, columns_);
    fresh_ = true;
}

void ScreenPainter::MoveTo(std::string& out, int row, int column) {
    if (row == atRow_ && column == atColumn_) return;
    out.append("\x1b[");
    AppendNumber(out, row + 1);
    out.push_back(';');
    AppendNumber(out, column + 1);
    out.push_back('H');
    atRow_ = row;
    atColumn_ = column;
}

void ScreenPainter::SetAttr(std::string& out, std::uint8_t attr) {
    // Bit 7 (blink) is not shown.
    const int shown = attr & 0x7F;
    if (shown == attr_) return;
    const int fg = shown & 0x07;
    const bool bright = (shown & 0x08) != 0;
    const int bg = shown >> 4 & 0x07;
    out.append("\x1b[0;");
    AppendNumber(out, (bright ? 90 : 30) + PcToAnsi[fg]);
    out.push_back(';');
    AppendNumber(out, 40 + PcToAnsi[bg]);
    out.push_back('m');
    attr_ = shown;
}

void ScreenPainter::Notice(std::string& out) {
    std::string text = "[ 80x25 screen: " + std::to_string(shownColumns_) + "x" +
                       std::to_string(shownRows_) + " shown, enlarge the terminal ]";
    if (static_cast<int>(text.size()) > columns_) text.resize(static_cast<std::size_t>(columns_));
    MoveTo(out, rows_ - 1, 0);
    out.append("\x1b[0;7m");
    out.append(text);
    out.append("\x1b[0m\x1b[K");
    attr_ = -1;
    atRow_ = atColumn_ = -1;
}

void ScreenPainter::Forget() {
    atRow_ = atColumn_ = attr_ = -1;
    paintedCursorRow_ = paintedCursorColumn_ = -1;
}

std::string ScreenPainter::Paint(const LocalScreen& screen) {
    std::string out;
    if (fresh_) {
        atRow_ = atColumn_ = attr_ = -1;
        out.append("\x1b[?25l\x1b[0m\x1b[2J");
        if (shownRows_ < LocalScreen::Rows || shownColumns_ < LocalScreen::Columns) Notice(out);
    }
    bool changed = fresh_;
    for (int r = 0; r < shownRows_; ++r) {
        for (int c = 0; c < shownColumns_; ++c) {
            Cell& was = painted_[static_cast<std::size_t>(r) * LocalScreen::Columns +
                                 static_cast<std::size_t>(c)];
            const std::uint8_t ch = screen.CharAt(r, c);
            const std::uint8_t attr = screen.AttrAt(r, c);
            if (!fresh_ && was.ch == ch && (was.attr & 0x7F) == (attr & 0x7F)) continue;
            if (!changed) {
                out.append("\x1b[?25l");
                changed = true;
            }
            MoveTo(out, r, c);
            SetAttr(out, attr);
            base::AppendCp437AsUtf8(out, ch);
            was.ch = ch;
            was.attr = attr;
            // At the last column the terminal's cursor waits to wrap: its place is unknown.
            if (++atColumn_ >= columns_) atRow_ = atColumn_ = -1;
        }
    }
    const int cr = screen.cursorRow;
    const int cc = screen.cursorColumn;
    fresh_ = false;
    if (!changed && cr == paintedCursorRow_ && cc == paintedCursorColumn_) return out;
    paintedCursorRow_ = cr;
    paintedCursorColumn_ = cc;
    if (cr < shownRows_ && cc < shownColumns_) {
        MoveTo(out, cr, cc);
        out.append("\x1b[?25h");
    } else {
        out.append("\x1b[?25l");
    }
    return out;
}

}  // namespace host
