#include "platform/host/screen_timer.h"

#include <signal.h>
#include <unistd.h>

namespace host {

ScreenTimer::ScreenTimer() {
    // The signal goes to this thread alone: a test running the machine beside threads of
    // its own must not have them take it.
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = ::gettid();  // sigev_notify_thread_id, which glibc 2.36 lacks
    made_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
}

ScreenTimer::~ScreenTimer() {
    if (made_) ::timer_delete(timer_);
}

void ScreenTimer::Start(int ms) {
    if (!made_) return;
    itimerspec when{};
    when.it_value.tv_sec = ms / 1000;
    when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    ::timer_settime(timer_, 0, &when, nullptr);
    running_ = true;
}

void ScreenTimer::Stop() {
    if (!made_ || !running_) return;
    const itimerspec never{};
    ::timer_settime(timer_, 0, &never, nullptr);
    running_ = false;
}

}  // namespace host
