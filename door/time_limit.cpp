#include "door/time_limit.h"

#include "console/output.h"
#include "door/door_exit.h"
#include "door/door_info.h"
#include "platform/crt.h"
#include "platform/dos.h"

namespace {

// Midnights are counted from display to display, so that a limit of a day or more, or a
// display that comes only after midnight, never finds a day's worth of time again. The
// door ends within minutes of any silence, so two displays are never a day apart.
std::int32_t LastMinuteOfDay = 0;
std::int32_t MinutesBeforeToday = 0;

}  // namespace

void StartTimeCount() {
    LastMinuteOfDay = DoorInfo.StartMinuteOfDay;
    MinutesBeforeToday = 0;
}

void ShowTimeRemaining() {
    const DosTime now = DosGetTime();
    const std::int32_t minuteOfDay = now.hour * 60 + now.minute;
    if (minuteOfDay < LastMinuteOfDay) MinutesBeforeToday += 1440;
    LastMinuteOfDay = minuteOfDay;
    std::int32_t left = DoorInfo.EndMinuteOfDay - (MinutesBeforeToday + minuteOfDay);
    if (left < -32768) left = -32768;
    DoorInfo.MinutesLeft = static_cast<std::int16_t>(left);

    String line("Time Remaining = ");
    line.Append(SignedToText(DoorInfo.MinutesLeft));
    line.Append(" Minutes");
    SendLine(line);
    if (DoorInfo.MinutesLeft > 0) return;
    if (DoorInfo.AnsiMode) SetColor('R');
    SendLine("Your Time Has Expired!");
    CrtDelay(1000);
    DoorExit();
}

std::int32_t SecondsSinceMidnight() {
    const DosTime now = DosGetTime();
    return static_cast<std::int32_t>(now.hour) * 3600 + now.minute * 60 + now.second;
}

std::int32_t ElapsedSeconds(std::int32_t start, std::int32_t finish) {
    std::int32_t d = finish - start;
    if (d < 0) d += 86400;
    return d;
}
