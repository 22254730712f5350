// Clearing both screens and the sysop's status bar on rows 23 to 25.
#pragma once

#include <cstdint>

#include "platform/text.h"

void ClearScreen();
void DrawStatusBar();
// Stores the text with the attribute into video memory from (row, column) rightwards.
void VideoWriteAt(std::int16_t column, std::int16_t row, std::uint8_t attribute,
                  const String& text);
