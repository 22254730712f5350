// The real clock: the local time of day at start, carried on by the monotonic clock so
// that it never jumps back, and waits that really wait.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine.h"

namespace host {

class HostClock : public Clock {
  public:
    // waitForInput(timeoutMs) sleeps in poll on whatever may bring input, and returns
    // sooner when input or a signal comes; waitForEnd(timeoutMs) sleeps a delay's time,
    // returning sooner only when the caller's line ends or a signal comes (none: a plain
    // sleep that a signal ends).
    explicit HostClock(std::function<void(int)> waitForInput,
                       std::function<void(int)> waitForEnd = nullptr);

    std::int64_t NowMs() override;
    void Sleep(std::int64_t ms) override;
    void Idle() override;
    void WaitingDelay(std::int64_t ms) override;
    void Busy() override { SetCredit(0); }

    // The machine whose PendingCredit bit says whether time was slept ahead, so that its
    // platform calls need not give up a credit that is not there.
    void KeepPending(Machine* machine) { machine_ = machine; }

    // Upper bound of one idle wait; input or a signal ends it sooner.
    static constexpr int IdleMs = 50;

    // Asked before and during every delay: true lets the rest of it pass at once (the
    // program is about to end, or nobody is left to wait for).
    void SetCutShort(std::function<bool()> cutShort) { cutShort_ = std::move(cutShort); }

  private:
    void SetCredit(std::int64_t ms);

    std::function<void(int)> waitForInput_;
    std::function<void(int)> waitForEnd_;
    std::int64_t startOfDayMs_;
    std::int64_t startMonotonicMs_;
    std::function<bool()> cutShort_;
    // Time a waiting delay slept beyond what it was asked; later waiting delays take it
    // instead of sleeping, so a wait paced by short delays wakes every IdleMs, not each
    // delay, and lasts as long as it always did.
    std::int64_t credit_ = 0;
    Machine* machine_ = nullptr;
};

// The host's one monotonic clock, for deadlines and paces inside the host.
std::int64_t MonotonicUs();
inline std::int64_t MonotonicMs() {
    return MonotonicUs() / 1000;
}

}  // namespace host
