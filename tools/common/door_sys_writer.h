// The six-line DOOR.SYS that the door reads, written for one call.
#pragma once

#include <filesystem>
#include <string>

#include "tools/common/call_info.h"

namespace tools {

// Caller (at most 30 characters), port (0 local, 1 the caller on standard input/output),
// speed, minutes, "M" for no ANSI or "GR", node; CR LF after each line.
std::string FormatDoorSys(const CallInfo& call);

// Writes DOOR.SYS into `dir` by renaming a fresh file over it, so that a link there is
// replaced rather than written through; other spellings of the name are removed, as the
// door looks names up without regard to case.
void WriteDoorSys(const std::filesystem::path& dir, const CallInfo& call);

}  // namespace tools
