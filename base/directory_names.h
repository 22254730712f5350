// The names in a directory, read through a descriptor the directory was opened as, so that
// what is listed is the directory that was checked, whatever its path now names.
#pragma once

#include <string>
#include <vector>

namespace base {

// The names in the directory open as `dirFd`, "." and ".." apart, in the directory's own
// order; `dirFd` itself is left as it was, and may be listed again. std::system_error when
// the directory cannot be read.
std::vector<std::string> NamesIn(int dirFd);

}  // namespace base
