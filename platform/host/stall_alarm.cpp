#include "platform/host/stall_alarm.h"

#include <signal.h>
#include <unistd.h>

#include "platform/host/signals.h"

namespace host {

StallAlarm::StallAlarm() {
    // To this thread alone, as the screen timer: a test running the machine beside threads
    // of its own must not have them take it.
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = StallSignal;
    event._sigev_un._tid = ::gettid();  // sigev_notify_thread_id, which glibc 2.36 lacks
    made_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
}

StallAlarm::~StallAlarm() {
    if (made_) ::timer_delete(timer_);
}

void StallAlarm::Arm() {
    if (!made_ || !SignalHandlersInstalled()) return;
    itimerspec when{};
    when.it_value.tv_nsec = static_cast<long>(PeriodMs) * 1000000L;
    when.it_interval = when.it_value;
    armed_ = ::timer_settime(timer_, 0, &when, nullptr) == 0;
}

void StallAlarm::Disarm() {
    if (!armed_) return;
    const itimerspec never{};
    ::timer_settime(timer_, 0, &never, nullptr);
    armed_ = false;
}

}  // namespace host
