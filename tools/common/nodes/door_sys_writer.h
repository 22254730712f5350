// The six-line DOOR.SYS that the door reads, written for one call.
#pragma once

#include <string>

#include "tools/common/dropfile/call_info.h"
#include "tools/common/nodes/directory.h"

namespace tools {

// Caller (at most 30 characters), port (0 local, 1 the caller on standard input/output),
// speed, minutes, "M" for no ANSI or "GR", node; CR LF after each line.
std::string FormatDoorSys(const CallInfo& call);

// Writes DOOR.SYS into the node directory (see NodeDirectory::WriteFile).
void WriteDoorSys(NodeDirectory& node, const CallInfo& call);

}  // namespace tools
