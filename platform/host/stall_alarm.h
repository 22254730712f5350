// Wakes a write that waits for room on the caller's line, a few times a second, so that it
// can look at the rest of the line instead of sleeping in the kernel until a reader that
// has stopped reading takes something. Its signal (SIGVTALRM, whose handler does nothing and
// restarts no call) goes to the program's own thread; it runs only while such a write is
// under way, so a door that writes nothing is never woken by it.
#pragma once

#include "platform/host/signals.h"
#include "platform/host/thread_timer.h"

namespace host {

class StallAlarm {
  public:
    // The write about to be made is woken after PeriodMs, and every PeriodMs after that,
    // until Disarm. Nothing happens while the signal handlers are not in place: the signal
    // would end the program.
    void Arm() {
        if (SignalHandlersInstalled()) timer_.Start(PeriodMs, PeriodMs);
    }
    void Disarm() { timer_.Stop(); }

    static constexpr int PeriodMs = 100;

  private:
    ThreadTimer timer_{StallSignal};
};

}  // namespace host
