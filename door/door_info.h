// The door record: everything the drop file says about the caller and the line.
#pragma once

#include <cstdint>

#include "platform/text.h"

struct DoorRecord {
    std::int16_t MinutesLeft = 0;
    ShortString<30> CallerName;
    bool AnsiMode = false;
    bool HotKeys = false;
    std::uint16_t BaudRate = 0;
    bool LocalMode = false;
    bool FossilActive = false;
    std::int16_t PortNumber = 0;
    std::int16_t FossilPort = 0;
    // StartHour and CrossesMidnight are set as the drop-file reader has always set them, and
    // nothing reads them: the time line counts midnights from display to display, which also
    // serves a limit of a day or more (door/time_limit.cpp).
    std::uint16_t StartHour = 0;
    std::int16_t TimeLimit = 0;
    std::int16_t StartMinuteOfDay = 0;
    std::int16_t EndMinuteOfDay = 0;
    bool CrossesMidnight = false;
};

extern DoorRecord DoorInfo;
