// Paints the PC's 80x25 text screen onto a terminal: alternate screen, cursor positioning,
// code page 437 as UTF-8, the attribute as 16 colours (foreground in the low nibble with
// its bright bit, background in bits 4-6). Only cells that differ from what was last
// painted are sent. A terminal smaller than the screen shows what fits, and says so on
// its last row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace host {

class ScreenPainter {
  public:
    // What the terminal needs to begin (alternate screen) and to end (back as it was).
    static const char* EnterSequence();
    static const char* LeaveSequence();

    // The screen as lines of text for a terminal's ordinary screen, in its colours, each
    // row without its trailing blanks, down to the last row that shows anything.
    static std::string AsText(const LocalScreen& screen);

    // Sets the terminal's size; everything is painted afresh at the next Paint.
    void Resize(int rows, int columns);

    // The bytes that bring the terminal from what was last painted to the screen as it is
    // now; empty when nothing differs.
    std::string Paint(const LocalScreen& screen);
    // Something else wrote to the terminal outside the screen's cells: where its cursor
    // stands and what colours it has are unknown, and the next paint sets them again.
    void Forget();

    int ShownRows() const { return shownRows_; }
    int ShownColumns() const { return shownColumns_; }

  private:
    struct Cell {
        std::uint8_t ch = 0;
        std::uint8_t attr = 0;
    };

    void MoveTo(std::string& out, int row, int column);
    void SetAttr(std::string& out, std::uint8_t attr);
    void Notice(std::string& out);

    int rows_ = LocalScreen::Rows;
    int columns_ = LocalScreen::Columns;
    int shownRows_ = LocalScreen::Rows;
    int shownColumns_ = LocalScreen::Columns;
    bool fresh_ = true;  // the terminal holds nothing of ours yet
    std::vector<Cell> painted_ = std::vector<Cell>(LocalScreen::Rows * LocalScreen::Columns);
    int paintedCursorRow_ = -1;
    int paintedCursorColumn_ = -1;
    // Where the terminal's cursor and colours stand while a paint is written; -1 unknown.
    int atRow_ = -1;
    int atColumn_ = -1;
    int attr_ = -1;
};

}  // namespace host
