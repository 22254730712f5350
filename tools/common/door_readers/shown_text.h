// Text of the door's files, in code page 437, quoted in a message on a UTF-8 terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

// The text as the door would show it: the upper half as UTF-8, every control byte escaped
// (\xNN), cut at `limit` bytes with "..." marking the cut.
std::string ShownCp437(std::string_view text, std::size_t limit = 64);

}  // namespace tools
