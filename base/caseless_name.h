// File names as DOS takes them: the same name when they differ only in the case of a to z.
// The door finds its files so, and the tools that write or check its directory follow it.
#pragma once

#include <climits>
#include <string>
#include <string_view>

namespace base {

bool SameCaseless(std::string_view a, std::string_view b);

// The entry of `directory` matching `name` without regard to case: an exact match first,
// then the first in byte order. Into `found` (a directory entry's name always fits), with no
// memory taken, for the door's own lookups; false when there is none or the directory cannot
// be read.
bool FindCaseless(const char* directory, std::string_view name, char (&found)[NAME_MAX + 1]);

// The same as a string; empty when there is none.
std::string FindCaseless(const char* directory, std::string_view name);

}  // namespace base
