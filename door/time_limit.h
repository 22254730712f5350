// The caller's time limit, counted against the clock.
#pragma once

#include <cstdint>

// Sends "Time Remaining = N Minutes" and ends the door when no minutes are left.
void ShowTimeRemaining();
std::int32_t SecondsSinceMidnight();
std::int32_t ElapsedSeconds(std::int32_t start, std::int32_t finish);
// Starts counting midnights from the start of the call (the drop file's time stamp).
void StartTimeCount();
