// Text from callers, boards and files made safe to print in a log or on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace base {

// `text` with every byte below 20h, 7Fh, a C1 control (80h-9Fh, raw or UTF-8 encoded), every
// byte that is not part of a valid UTF-8 sequence, and each byte of a character that reorders
// or hides text (the bidirectional controls, zero-width characters and the other Unicode
// format characters, and the line and paragraph separators) written as \xNN, and a backslash
// as \\; printable UTF-8 stays as it is. The result never holds a raw control byte, nor a
// character that makes what follows it read in another order or out of sight.
std::string Escaped(std::string_view text);

// `text` escaped, cut at `limit` bytes of output (never inside a UTF-8 sequence or an
// escape), "..." marking the cut.
std::string EscapedCut(std::string_view text, std::size_t limit);

// True for a character that changes how the text around it is ordered or shown without
// showing itself: Unicode's format characters (general category Cf: U+200E RIGHT-TO-LEFT
// MARK, U+202E RIGHT-TO-LEFT OVERRIDE, U+200B ZERO WIDTH SPACE, U+FEFF ...) and the line and
// paragraph separators U+2028 and U+2029, which some viewers take as line ends.
bool HidesOrReorders(char32_t c);

}  // namespace base
