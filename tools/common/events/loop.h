// One thread's wait on many descriptors and a few deadlines, on poll(2). A program in tools/
// that serves more than one descriptor runs on one of these: each part of it watches its own
// descriptors and sets its own deadlines, and a transport that brings descriptors of its own
// (a library with an external-poll mode, say) adds them the same way.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

namespace tools {

class EventLoop {
  public:
    using Clock = std::chrono::steady_clock;
    // Called with what poll reported for the descriptor (POLLIN, POLLOUT, POLLHUP, POLLERR).
    using FdHandler = std::function<void(short revents)>;
    using TimerId = std::uint64_t;

    // Watches `fd` for `events` until Forget; a second Watch of the same descriptor replaces
    // the first. A handler may Watch, Forget, set timers and destroy its owner.
    void Watch(int fd, short events, FdHandler handler);
    // What `fd` is watched for from now on (0: nothing, but it stays registered).
    void SetEvents(int fd, short events);
    void Forget(int fd);
    bool IsWatched(int fd) const { return watched_.count(fd) != 0; }
    std::size_t WatchedCount() const { return watched_.size(); }

    // Runs `action` once at `when`; Cancel stops it (a fired or unknown id is ignored).
    TimerId At(Clock::time_point when, std::function<void()> action);
    TimerId After(std::chrono::milliseconds delay, std::function<void()> action) {
        return At(Clock::now() + delay, std::move(action));
    }
    void Cancel(TimerId id);

    // Waits for descriptors or the next deadline, `longest` at most, then runs what is due.
    // A signal that interrupts the wait returns early; std::system_error when poll fails
    // otherwise.
    void RunOnce(std::chrono::milliseconds longest);

  private:
    struct Watched {
        short events;
        std::uint64_t generation;  // tells a re-registered descriptor from the one polled
        FdHandler handler;
    };
    struct Timer {
        Clock::time_point when;
        std::function<void()> action;
    };

    void RunDueTimers();

    std::unordered_map<int, Watched> watched_;
    std::uint64_t nextGeneration_ = 1;
    std::vector<pollfd> polled_;
    std::vector<std::uint64_t> polledGenerations_;
    std::multimap<Clock::time_point, TimerId> deadlines_;
    std::unordered_map<TimerId, Timer> timers_;
    TimerId nextTimer_ = 1;
};

// Keeps a timer for as long as it lives: set, re-set or cancelled through it, and cancelled
// when its owner goes.
class ScopedTimer {
  public:
    explicit ScopedTimer(EventLoop& loop) : loop_(loop) {}
    ~ScopedTimer() { Cancel(); }
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

    void After(std::chrono::milliseconds delay, std::function<void()> action);
    void Cancel();
    bool Armed() const { return id_ != 0; }

  private:
    EventLoop& loop_;
    EventLoop::TimerId id_ = 0;
};

}  // namespace tools
