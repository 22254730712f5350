// A timer whose signal goes to the thread that made it, and to no other: a test running the
// machine beside threads of its own must not have them take it.
#pragma once

#include <time.h>

namespace host {

class ThreadTimer {
  public:
    explicit ThreadTimer(int signal);
    ~ThreadTimer();
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    // The signal in ms milliseconds (again, if the timer already runs), and every periodMs
    // after that when periodMs is above 0.
    void Start(int ms, int periodMs = 0);
    void Stop();
    // False when the host would not give the program a timer.
    bool Works() const { return made_; }

  private:
    timer_t timer_{};
    bool made_ = false;
    bool running_ = false;
};

}  // namespace host
