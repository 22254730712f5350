// Reading the drop file that the board software left for this call into DoorInfo.
#pragma once

// Reads DOOR.SYS, or DORINFO.DEF when DOOR.SYS cannot be opened, then stamps the start
// time and settles local or FOSSIL mode.
void ReadDoorSys();
void ReadDorinfo();
void EnterLocalMode();
