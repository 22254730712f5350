#pragma once

#include <cstdint>

#include "platform/text.h"

// A text as a signed number: leading blanks, an optional sign, then decimal digits or "$"
// and hexadecimal digits, ending right there. Any other text gives 0.
std::int32_t TextToNumber(const String& text);
