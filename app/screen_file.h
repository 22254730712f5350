#pragma once

#include <cstddef>

#include "platform/text.h"

// A plain screen is read as lines of at most 80 characters.
constexpr std::size_t PlainScreenLineWidth = 80;

// The screen's file: the base name and ".ANS" for a caller who takes ANSI, ".ASC" for one
// who does not, cut to the 14 characters of a DOS name.
ShortString<14> ScreenFileName(const ShortString<65>& baseName, bool ansi);
void ShowScreenFile(const ShortString<65>& baseName, bool pause);
