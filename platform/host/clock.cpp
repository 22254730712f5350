#include "platform/host/clock.h"

#include <time.h>

#include <cerrno>
#include <utility>

namespace host {

namespace {

std::int64_t LocalMsSinceMidnight() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return ((local.tm_hour * 60LL + local.tm_min) * 60LL + local.tm_sec) * 1000LL +
           now.tv_nsec / 1000000;
}

}  // namespace

std::int64_t MonotonicUs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

HostClock::HostClock(std::function<void(int)> waitForInput, std::function<void(int)> waitForEnd)
    : waitForInput_(std::move(waitForInput)),
      waitForEnd_(std::move(waitForEnd)),
      startOfDayMs_(LocalMsSinceMidnight()),
      startMonotonicMs_(MonotonicMs()) {}

std::int64_t HostClock::NowMs() {
    return startOfDayMs_ + (MonotonicMs() - startMonotonicMs_);
}

void HostClock::Sleep(std::int64_t ms) {
    const std::int64_t until = MonotonicMs() + (ms > 0 ? ms : 0);
    for (;;) {
        const std::int64_t left = until - MonotonicMs();
        if (left <= 0) return;
        if (cutShort_ && cutShort_()) return;
        if (waitForEnd_) {
            waitForEnd_(static_cast<int>(left));
            continue;
        }
        timespec span{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000};
        if (::nanosleep(&span, nullptr) == 0) return;
        if (errno != EINTR) return;
    }
}

void HostClock::Idle() {
    waitForInput_(IdleMs);
}

void HostClock::SetCredit(std::int64_t ms) {
    if ((credit_ != 0) == (ms != 0)) {
        credit_ = ms;
        return;
    }
    credit_ = ms;
    if (machine_ == nullptr) return;
    if (ms != 0)
        MachineNote(*machine_, PendingCredit);
    else
        MachineClear(*machine_, PendingCredit);
}

void HostClock::WaitingDelay(std::int64_t ms) {
    if (ms <= 0 || (cutShort_ && cutShort_())) return;
    if (credit_ >= ms) {
        SetCredit(credit_ - ms);
        return;
    }
    const std::int64_t owed = ms - credit_;
    SetCredit(0);
    const std::int64_t start = MonotonicMs();
    waitForInput_(static_cast<int>(owed > IdleMs ? owed : IdleMs));
    // Input that woke the wait early does not shorten the delay itself.
    const std::int64_t slept = MonotonicMs() - start;
    if (slept < owed) {
        Sleep(owed - slept);
        return;
    }
    SetCredit(slept - owed);
}

}  // namespace host
