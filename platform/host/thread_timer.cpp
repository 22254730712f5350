#include "platform/host/thread_timer.h"

#include <signal.h>
#include <unistd.h>

namespace host {

namespace {

timespec Span(int ms) {
    timespec span{};
    span.tv_sec = ms / 1000;
    span.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    return span;
}

}  // namespace

ThreadTimer::ThreadTimer(int signal) {
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event._sigev_un._tid = ::gettid();  // sigev_notify_thread_id, which glibc 2.36 lacks
    made_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
}

ThreadTimer::~ThreadTimer() {
    if (made_) ::timer_delete(timer_);
}

void ThreadTimer::Start(int ms, int periodMs) {
    if (!made_) return;
    itimerspec when{};
    when.it_value = Span(ms);
    if (periodMs > 0) when.it_interval = Span(periodMs);
    running_ = ::timer_settime(timer_, 0, &when, nullptr) == 0;
}

void ThreadTimer::Stop() {
    if (!made_ || !running_) return;
    const itimerspec never{};
    ::timer_settime(timer_, 0, &never, nullptr);
    running_ = false;
}

}  // namespace host
