// The door's local screen, for a tool that shows the door's screen files on one of its own:
// the screen as the program draws it, and its video memory as the program's status bar
// finds it.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace tools {

// Puts `ch` in `attr` at a cell of the colour text page (row and column from 0), as the
// program writes video memory.
void SetCell(LocalScreen& screen, int row, int column, std::uint8_t ch, std::uint8_t attr);

}  // namespace tools
