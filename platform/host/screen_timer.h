// Tells the machine when whatever shows the local screen is due a look: a one-shot timer
// whose signal, delivered to the program's own thread, sets PendingScreen. It runs only
// while something shows the screen and the program is busy, so a door nobody watches,
// or one that waits, is never woken by it.
#pragma once

#include <time.h>

namespace host {

class ScreenTimer {
  public:
    ScreenTimer();
    ~ScreenTimer();
    ScreenTimer(const ScreenTimer&) = delete;
    ScreenTimer& operator=(const ScreenTimer&) = delete;

    // The screen is due a look in ms milliseconds (again, if the timer already runs).
    void Start(int ms);
    void Stop();
    // False when the host would not give the program a timer.
    bool Works() const { return made_; }

  private:
    timer_t timer_{};
    bool made_ = false;
    bool running_ = false;
};

}  // namespace host
