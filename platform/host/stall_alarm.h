// Wakes a write that waits for room on the caller's line, a few times a second, so that it
// can look at the rest of the line instead of sleeping in the kernel until a reader that
// has stopped reading takes something. A timer whose signal (SIGVTALRM, whose handler does
// nothing and restarts no call) goes to the program's own thread; it runs only while such a
// write is under way, so a door that writes nothing is never woken by it.
#pragma once

#include <time.h>

namespace host {

class StallAlarm {
  public:
    StallAlarm();
    ~StallAlarm();
    StallAlarm(const StallAlarm&) = delete;
    StallAlarm& operator=(const StallAlarm&) = delete;

    // The write about to be made is woken after PeriodMs, and every PeriodMs after that,
    // until Disarm. Nothing happens while the signal handlers are not in place: the signal
    // would end the program.
    void Arm();
    void Disarm();

    static constexpr int PeriodMs = 100;

  private:
    timer_t timer_{};
    bool made_ = false;
    bool armed_ = false;
};

}  // namespace host
