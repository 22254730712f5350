#include "door/door_info.h"

DoorRecord DoorInfo;
