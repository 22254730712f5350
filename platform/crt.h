// The text-mode console library: clear screen, delay, keyboard and text output at the
// cursor.
#pragma once

#include <cstdint>

// Fills every cell with a blank in the current text attribute (07h, light grey on black)
// and puts the cursor at the top left.
void CrtClearScreen();
// Waits ms milliseconds; output is flushed towards the host first.
void CrtDelay(unsigned ms);
// True when a local key is waiting.
bool CrtKeyPressed();
// Reads a local key, waiting for one; an extended key reads as 0, then its scan code.
std::uint8_t CrtReadKey();
// Writes a byte at the cursor in the current text attribute. Bell, backspace, line feed
// and carriage return are acted on; every other byte, ESC included, shows as a glyph.
void CrtWrite(std::uint8_t ch);
// Direct video writes on or off; when off, text output goes through the BIOS teletype.
void CrtSetDirectVideo(bool on);
bool CrtDirectVideo();
