// The sysop's own logo for the ANSI menu pages, in place of the sample's: a text file in
// UTF-8 of a few short lines, drawn with the letters, blocks and frames code page 437 has.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct LogoNote {
    std::size_t line = 0;  // from 1
    std::string message;
};

struct Logo {
    std::vector<std::string> rows;   // code page 437, blanks at their ends taken off
    std::vector<LogoNote> problems;  // the logo is not to be used when there are any
    std::vector<LogoNote> warnings;
};

// Lines end in LF or CR LF; a byte order mark at the start and empty lines at the end are
// left out. A line wider than the room beside the logo's texts, more lines than the heading
// has rows, and a character code page 437 does not have are problems.
Logo ReadLogo(std::string_view utf8);

}  // namespace tools
