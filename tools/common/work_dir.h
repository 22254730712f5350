// A working directory for one node: the door's files linked in, the drop file written there.
#pragma once

#include <filesystem>
#include <string_view>

namespace tools {

// Drop files are the call's, not the door's: never linked into a working directory.
bool IsDropFileName(std::string_view fileName);

// Creates `workDir` (or reuses it) and links every file of `doorDir` into it, drop files and
// directories apart. Links left from an earlier call are renewed and dangling ones removed;
// a real file in `workDir` is the sysop's per-node copy and stays. filesystem_error on faults.
void PrepareWorkDir(const std::filesystem::path& doorDir, const std::filesystem::path& workDir);

}  // namespace tools
