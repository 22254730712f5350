// A terminal emulator (libvterm) that reads what a program wrote to a terminal, so that
// tests can state what the sysop's or a caller's terminal shows: text, colours and the
// cursor. It answers what a terminal answers (a cursor position report), and can be one of
// three kinds as far as bytes above 127 go: decoding UTF-8; single bytes in an 8-bit locale
// (the C1 range taken as controls, as xterm there does); or one cell a byte in code page 437
// (a BBS terminal, or PuTTY translating code page 437).
#pragma once

#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/cp437.h"

namespace e2e {

class TerminalView {
  public:
    enum class Decoding { Utf8, EightBit, Cp437Cells };
    // The terminal's own default colours, the ones "default" stands for.
    enum class Defaults { LightOnDark, BlackOnWhite };

    TerminalView(int rows, int columns, Decoding decoding = Decoding::Utf8,
                 Defaults defaults = Defaults::LightOnDark)
        : rows_(rows), columns_(columns), decoding_(decoding) {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, decoding == Decoding::EightBit ? 0 : 1);
        vterm_output_set_callback(vt_, &TerminalView::Answer, this);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        if (defaults == Defaults::BlackOnWhite) {
            VTermColor black;
            VTermColor white;
            vterm_color_rgb(&black, 0, 0, 0);
            vterm_color_rgb(&white, 255, 255, 255);
            vterm_state_set_default_colors(vterm_obtain_state(vt_), &black, &white);
        }
        vterm_screen_reset(screen_, 1);
    }
    ~TerminalView() { vterm_free(vt_); }
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    void Feed(const std::string& bytes) {
        std::string shown;
        const std::string* in = &bytes;
        if (decoding_ == Decoding::Cp437Cells) {
            for (const char c : bytes) {
                const auto byte = static_cast<std::uint8_t>(c);
                if (byte < 0x80) {
                    shown.push_back(c);
                } else {
                    base::AppendCp437AsUtf8(shown, byte);
                }
            }
            in = &shown;
        }
        vterm_input_write(vt_, in->data(), in->size());
    }
    // What the terminal has answered (cursor position reports) since the last call.
    std::string TakeAnswers() {
        std::string taken;
        taken.swap(answers_);
        return taken;
    }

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
    bool Reverse(int row, int column) const { return Cell(row, column).attrs.reverse != 0; }
    VTermPos Cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

    static void AppendUtf8(std::string& out, char32_t c) { base::AppendUtf8(out, c); }

  private:
    static void Answer(const char* bytes, std::size_t length, void* self) {
        static_cast<TerminalView*>(self)->answers_.append(bytes, length);
    }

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
    Decoding decoding_;
    std::string answers_;
    VTerm* vt_;
    VTermScreen* screen_;
};

}  // namespace e2e
