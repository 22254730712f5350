#include "tools/console/columns.h"

namespace tools {

namespace {

bool StartsCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

std::size_t Columns(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if (StartsCharacter(c)) ++count;
    return count;
}

std::string CutToColumns(std::string text, std::size_t width) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!StartsCharacter(text[i])) continue;
        if (count++ == width) {
            text.resize(i);
            break;
        }
    }
    return text;
}

std::string PadToColumns(std::string text, std::size_t width) {
    const std::size_t shown = Columns(text);
    if (shown < width) text.append(width - shown, ' ');
    return text;
}

}  // namespace tools
