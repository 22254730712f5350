// One reader for each drop-file layout that boards write.
#pragma once

#include "tools/common/dropfile/call_info.h"
#include "tools/common/dropfile/lines.h"

namespace tools {

// DOOR32.SYS: eleven lines, comm type and handle first.
CallInfo ReadDoor32Sys(const DropLines& file, bool preferAlias);
// The long DOOR.SYS (31 or 52 lines): "COM1:" port first, caller on line 10.
CallInfo ReadLongDoorSys(const DropLines& file);
// The six-line DOOR.SYS: caller, port number, speed, minutes, "M" for no ANSI, one more.
CallInfo ReadShortDoorSys(const DropLines& file);
// DORINFOn.DEF: thirteen lines; the node comes from the file's name.
CallInfo ReadDorinfoDef(const DropLines& file, long node);

// "COM1:", "COM1" or "1" to the port number; -1 for anything else.
long ParseComPort(std::string_view text);

}  // namespace tools
