// A terminal emulator (libvterm) that reads what a program wrote to a terminal, so that
// tests can state what the sysop's terminal shows: text, colours and the cursor.
#pragma once

#include <vterm.h>

#include <string>

#include "base/cp437.h"

namespace e2e {

class TerminalView {
  public:
    TerminalView(int rows, int columns) : rows_(rows), columns_(columns) {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~TerminalView() { vterm_free(vt_); }
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    // The row (from 0) as UTF-8, trailing blanks kept, one character a cell.
    std::string Row(int row) const {
        std::string out;
        for (int c = 0; c < columns_; ++c) AppendUtf8(out, CharAt(row, c));
        return out;
    }
    std::string AllRows() const {
        std::string out;
        for (int r = 0; r < rows_; ++r) out += Row(r) + "\n";
        return out;
    }
    char32_t CharAt(int row, int column) const {
        const VTermScreenCell cell = Cell(row, column);
        return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    }
    // Indexed colours as ANSI numbers them (1 red, 4 blue; 8 to 15 bright); -1 default.
    int Foreground(int row, int column) const { return Index(Cell(row, column).fg); }
    int Background(int row, int column) const { return Index(Cell(row, column).bg); }
    bool Bold(int row, int column) const { return Cell(row, column).attrs.bold != 0; }
    VTermPos Cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

    static void AppendUtf8(std::string& out, char32_t c) { base::AppendUtf8(out, c); }

  private:
    VTermScreenCell Cell(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }
    static int Index(const VTermColor& colour) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
        return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -2;
    }

    int rows_;
    int columns_;
    VTerm* vt_;
    VTermScreen* screen_;
};

}  // namespace e2e
