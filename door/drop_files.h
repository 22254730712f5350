// Reading the drop file that the board software left for this call into DoorInfo.
#pragma once

#include <cstddef>

constexpr const char* DoorSysFileName = "DOOR.SYS";
constexpr const char* DorinfoFileName = "DORINFO.DEF";
// The door's own DOOR.SYS is a group of six lines, DORINFO.DEF one of thirteen; a longer
// file is read group after group. A number is read from the first five characters of its
// line.
constexpr int DoorSysGroupLines = 6;
constexpr int DorinfoGroupLines = 13;
constexpr std::size_t DropNumberWidth = 5;

// Reads DOOR.SYS, or DORINFO.DEF when DOOR.SYS cannot be opened, then stamps the start
// time and settles local or FOSSIL mode.
void ReadDoorSys();
