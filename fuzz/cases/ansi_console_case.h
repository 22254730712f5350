// The local screen under any bytes: through the ANSI console driver, the console
// library's text output and the BIOS teletype, in colour or monochrome mode. The cursor
// must never leave the 25 x 80 screen, and text output must land at the cursor.
#pragma once

#include <memory>

#include "fuzz/cases/case_support.h"
#include "platform/screen.h"

namespace fuzzcase {

inline Fault AnsiConsoleCase(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t how = in.Byte();
    auto screen = std::make_unique<LocalScreen>();
    if ((how & 4) != 0) screen->SetVideoMode(7);
    screen->textAttr = in.Byte();
    Fault fault;
    while (!in.Empty() && fault.empty()) {
        // Mode 0 to 2: every byte to one path; mode 3: a selector byte before each byte.
        std::uint8_t path = how & 3;
        if (path == 3) {
            const std::uint8_t pick = in.Byte();
            path = pick % 5;
            if (path == 3) {
                screen->CrtClear();
                continue;
            }
            if (path == 4) {
                screen->SetVideoMode(screen->VideoMode() == 7 ? 3 : 7);
                continue;
            }
        }
        const std::uint8_t ch = in.Byte();
        const int row = screen->cursorRow;
        const int column = screen->cursorColumn;
        if (path == 0)
            screen->AnsiOut(ch);
        else if (path == 1)
            screen->CrtOut(ch);
        else
            screen->Teletype(ch, static_cast<std::uint8_t>(ch ^ 0x5A));
        CheckCursor(fault, *screen);
        // The teletype puts a character at the cursor; on the last cell the screen has
        // scrolled it up one row since.
        const bool control = ch == 7 || ch == 8 || ch == 10 || ch == 13;
        if (path != 0 && !control) {
            const bool scrolled =
                row == LocalScreen::Rows - 1 && column == LocalScreen::Columns - 1;
            if (screen->CharAt(scrolled ? row - 1 : row, column) != ch)
                Note(fault, "a character did not land at the cursor");
        }
    }
    return fault;
}

}  // namespace fuzzcase
