#include "door/text_to_number.h"

std::int32_t TextToNumber(const String& text) {
    std::int32_t value = 0;
    return ParseNumber(text.View(), value) ? value : 0;
}
