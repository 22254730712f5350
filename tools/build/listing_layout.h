// A business as the lines of its listing, in the listing file's layout.
#pragma once

#include <string>
#include <vector>

#include "tools/build/registry_table.h"

namespace tools {

// The listing's lines: its name in yellow, the description, address, phone and hours, a
// gap, the free lines, and the end marker; each line its key padded to the marker column,
// the marker and the text, with no blanks at its end. Texts longer than the door shows
// are wrapped at blanks.
std::vector<std::string> ListingLines(const Business& business);

}  // namespace tools
