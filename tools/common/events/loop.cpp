#include "tools/common/events/loop.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

namespace tools {

void EventLoop::Watch(int fd, short events, FdHandler handler) {
    watched_[fd] = Watched{events, nextGeneration_++, std::move(handler)};
}

void EventLoop::SetEvents(int fd, short events) {
    const auto found = watched_.find(fd);
    if (found != watched_.end()) found->second.events = events;
}

void EventLoop::Forget(int fd) {
    watched_.erase(fd);
}

EventLoop::TimerId EventLoop::At(Clock::time_point when, std::function<void()> action) {
    const TimerId id = nextTimer_++;
    timers_.emplace(id, Timer{when, std::move(action)});
    deadlines_.emplace(when, id);
    return id;
}

void EventLoop::Cancel(TimerId id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    const auto [first, last] = deadlines_.equal_range(found->second.when);
    for (auto it = first; it != last; ++it) {
        if (it->second == id) {
            deadlines_.erase(it);
            break;
        }
    }
    timers_.erase(found);
}

void EventLoop::RunDueTimers() {
    const Clock::time_point now = Clock::now();
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
        const TimerId id = deadlines_.begin()->second;
        deadlines_.erase(deadlines_.begin());
        auto found = timers_.find(id);
        if (found == timers_.end()) continue;
        // Taken out first: the action may set timers, cancel this one or end its owner.
        std::function<void()> action = std::move(found->second.action);
        timers_.erase(found);
        action();
    }
}

void EventLoop::RunOnce(std::chrono::milliseconds longest) {
    polled_.clear();
    polledGenerations_.clear();
    for (const auto& [fd, entry] : watched_) {
        polled_.push_back(pollfd{fd, entry.events, 0});
        polledGenerations_.push_back(entry.generation);
    }
    auto wait = longest;
    if (!deadlines_.empty()) {
        const auto untilNext =
            std::chrono::ceil<std::chrono::milliseconds>(deadlines_.begin()->first - Clock::now());
        wait = std::clamp(untilNext, std::chrono::milliseconds(0), longest);
    }
    const int timeout =
        static_cast<int>(std::min<long long>(wait.count(), std::numeric_limits<int>::max()));
    const int ready = poll(polled_.data(), polled_.size(), timeout);
    if (ready < 0 && errno != EINTR) {
        // Nothing is waited for any more (too many descriptors, no memory): going round
        // again would spin.
        throw std::system_error(errno, std::generic_category(), "the event loop cannot wait");
    }
    if (ready > 0) {
        for (std::size_t i = 0; i < polled_.size(); ++i) {
            if (polled_[i].revents == 0) continue;
            const auto found = watched_.find(polled_[i].fd);
            // Forgotten, or forgotten and watched anew, by an earlier handler of this round.
            if (found == watched_.end() || found->second.generation != polledGenerations_[i]) {
                continue;
            }
            // A copy: the handler may forget its descriptor and so destroy the original.
            const FdHandler handler = found->second.handler;
            handler(polled_[i].revents);
        }
    }
    RunDueTimers();
}

void ScopedTimer::After(std::chrono::milliseconds delay, std::function<void()> action) {
    Cancel();
    id_ = loop_.After(delay, [this, action = std::move(action)] {
        id_ = 0;
        action();
    });
}

void ScopedTimer::Cancel() {
    if (id_ != 0) loop_.Cancel(id_);
    id_ = 0;
}

}  // namespace tools
