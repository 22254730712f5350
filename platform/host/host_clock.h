// The real clock: the local time of day at start, carried on by the monotonic clock so
// that it never jumps back, and waits that really wait.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>

#include "platform/machine.h"

namespace host {

class HostClock : public Clock {
  public:
    // waitForInput(timeoutMs) sleeps in poll on whatever may bring input.
    explicit HostClock(std::function<void(int)> waitForInput);

    std::int64_t NowMs() override;
    void Sleep(std::int64_t ms) override;
    void Idle() override;

    // Upper bound of one idle wait; input or a signal ends it sooner.
    static constexpr int IdleMs = 50;

    // Set by a signal that should cut a delay short (the program is about to end).
    void SetInterrupt(const volatile std::sig_atomic_t* flag) { interrupt_ = flag; }

  private:
    std::function<void(int)> waitForInput_;
    std::int64_t startOfDayMs_;
    std::int64_t startMonotonicMs_;
    const volatile std::sig_atomic_t* interrupt_ = nullptr;
};

// Monotonic milliseconds, for deadlines inside the host.
std::int64_t MonotonicMs();

}  // namespace host
