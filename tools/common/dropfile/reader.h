// Reads whichever drop file a board wrote, told apart by its name in any case.
#pragma once

#include <filesystem>
#include <string_view>

#include "tools/common/dropfile/call_info.h"

namespace tools {

enum class DropKind { None, Door32Sys, DoorSys, DorinfoDef };

// The kind that a file name stands for: DOOR32.SYS, DOOR.SYS or DORINFOn.DEF (any n).
DropKind DropKindOf(std::string_view fileName);

// Drop files are the call's, not the door's: never linked into a node directory.
bool IsDropFileName(std::string_view fileName);

// Reads `path`; a directory is searched for the first drop file in it (DOOR32.SYS first).
// `preferAlias` takes DOOR32.SYS's alias line over the real name. DropFileError on any fault.
CallInfo ReadDropFile(const std::filesystem::path& path, bool preferAlias = false);

}  // namespace tools
