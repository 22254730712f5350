// Text laid out in a terminal's columns: UTF-8 counted by characters, each taking one
// column (the console's texts are escaped, and code page 437's glyphs are all narrow).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

std::size_t Columns(std::string_view text);
// The first `width` columns of `text`, never cut inside a character.
std::string CutToColumns(std::string text, std::size_t width);
// `text` with blanks after it up to `width` columns.
std::string PadToColumns(std::string text, std::size_t width);

}  // namespace tools
