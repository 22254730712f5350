// Text from callers, boards and files made safe to print in a log or on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace base {

// `text` with every byte below 20h, 7Fh, a C1 control (80h-9Fh, raw or UTF-8 encoded) and
// every byte that is not part of a valid UTF-8 sequence written as \xNN, and a backslash
// as \\; printable UTF-8 stays as it is. The result never holds a raw control byte.
std::string Escaped(std::string_view text);

// `text` escaped, cut at `limit` bytes of output (never inside a sequence), "..." marking
// the cut.
std::string EscapedCut(std::string_view text, std::size_t limit);

}  // namespace base
