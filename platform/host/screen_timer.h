// Tells the machine when whatever shows the local screen is due a look: a one-shot timer
// whose signal (SIGALRM), delivered to the program's own thread, sets PendingScreen. It runs
// only while something shows the screen and the program is busy, so a door nobody watches,
// or one that waits, is never woken by it.
#pragma once

#include <signal.h>

#include "platform/host/thread_timer.h"

namespace host {

class ScreenTimer : public ThreadTimer {
  public:
    ScreenTimer() : ThreadTimer(SIGALRM) {}
};

}  // namespace host
