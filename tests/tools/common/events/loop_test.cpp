// The tools' event loop on its own: descriptors on pipes, timers on the real clock (every
// wait bounded far above what it needs), and handlers that change the loop while it runs them.
#include "tools/common/events/loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace tools {
namespace {

using namespace std::chrono_literals;
using Clock = EventLoop::Clock;

// A pipe whose read end is ready: it holds a byte.
struct Pipe {
    Pipe() {
        EXPECT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        EXPECT_EQ(write(ends[1], "x", 1), 1);
    }
    ~Pipe() {
        for (const int end : ends)
            if (end >= 0) close(end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int Reader() const { return ends[0]; }
    int ends[2] = {-1, -1};
};

// Runs rounds until `done`, for ten seconds at most.
void RunUntil(EventLoop& loop, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + 10s;
    while (!done() && Clock::now() < deadline) loop.RunOnce(50ms);
}

// Both pipes are ready in the same round. Whichever handler runs first closes the other's
// descriptor and watches a new, empty pipe under the same number, as an accept that reuses a
// closed descriptor's number does: what poll said of the old pipe must not reach the new
// watcher.
TEST(ToolsEventLoop, ADescriptorsNumberReusedInTheRoundGetsNoneOfTheOldOnesEvents) {
    EventLoop loop;
    Pipe first;
    Pipe second;
    int oldCalls = 0;
    std::vector<short> freshEvents;
    int freshWriter = -1;
    const auto replace = [&](int number) {
        loop.Forget(number);
        int fresh[2];
        ASSERT_EQ(pipe2(fresh, O_CLOEXEC | O_NONBLOCK), 0);
        // Closes the old pipe's end and puts the new one's under its number, in one step.
        ASSERT_EQ(dup2(fresh[0], number), number);
        close(fresh[0]);
        freshWriter = fresh[1];
        loop.Watch(number, POLLIN, [&](short revents) { freshEvents.push_back(revents); });
    };
    loop.Watch(first.Reader(), POLLIN, [&](short) {
        ++oldCalls;
        if (freshWriter < 0) replace(second.Reader());
    });
    loop.Watch(second.Reader(), POLLIN, [&](short) {
        ++oldCalls;
        if (freshWriter < 0) replace(first.Reader());
    });

    loop.RunOnce(1s);
    EXPECT_EQ(oldCalls, 1) << "the replaced descriptor's old handler ran";
    EXPECT_TRUE(freshEvents.empty()) << "the new pipe is empty, yet its watcher was called";

    // The new watcher hears of its own pipe.
    ASSERT_GE(freshWriter, 0);
    ASSERT_EQ(write(freshWriter, "y", 1), 1);
    RunUntil(loop, [&] { return !freshEvents.empty(); });
    EXPECT_EQ(freshEvents, std::vector<short>{POLLIN});
    close(freshWriter);
}

TEST(ToolsEventLoop, AHandlerMayForgetOrReplaceItselfWhileItRuns) {
    EventLoop loop;
    Pipe forgetful;
    Pipe replaced;
    // Captured state the handler uses after Forget has destroyed what the loop held of it.
    const std::string said(200, 'w');
    std::string heard;
    loop.Watch(forgetful.Reader(), POLLIN, [&loop, &heard, said, fd = forgetful.Reader()](short) {
        loop.Forget(fd);
        heard += said;
    });
    std::vector<std::string> calls;
    loop.Watch(replaced.Reader(), POLLIN, [&, fd = replaced.Reader()](short) {
        calls.push_back("old");
        loop.Watch(fd, POLLIN, [&calls](short) { calls.push_back("new"); });
    });
    RunUntil(loop, [&] { return !heard.empty() && !calls.empty(); });
    EXPECT_EQ(heard, said);
    EXPECT_FALSE(loop.IsWatched(forgetful.Reader()));
    EXPECT_EQ(calls, std::vector<std::string>{"old"});
    // The byte is still in the pipe: from now on the handler it was replaced by hears of it.
    loop.RunOnce(1s);
    loop.RunOnce(1s);
    EXPECT_EQ(calls, (std::vector<std::string>{"old", "new", "new"}));
    EXPECT_EQ(loop.WatchedCount(), 1u);
}

TEST(ToolsEventLoop, TimersFireInTheOrderOfTheirDeadlinesAndCancelledOnesNever) {
    EventLoop loop;
    std::string fired;
    const auto now = Clock::now();
    // Set out of order, all due before the first round.
    loop.At(now - 1ms, [&] { fired += 'c'; });
    loop.At(now - 3ms, [&] { fired += 'a'; });
    const EventLoop::TimerId cancelled = loop.At(now - 2ms, [&] { fired += 'x'; });
    loop.At(now - 2ms, [&] { fired += 'b'; });
    loop.Cancel(cancelled);
    // One due later in the same round is cancelled by an earlier one's action.
    EventLoop::TimerId later = 0;
    loop.At(now - 1ms, [&] { loop.Cancel(later); });
    later = loop.At(now, [&] { fired += 'y'; });
    // One set by an action fires in a later round; one for the future waits for its time.
    loop.At(now - 1ms, [&] { loop.After(0ms, [&] { fired += 'd'; }); });
    loop.At(now + 200ms, [&] { fired += 'e'; });
    loop.Cancel(12345);  // unknown: ignored

    loop.RunOnce(0ms);
    EXPECT_EQ(fired.substr(0, 3), "abc");
    EXPECT_EQ(fired.find_first_of("xye"), std::string::npos) << fired;
    RunUntil(loop, [&] { return fired.find('e') != std::string::npos; });
    EXPECT_EQ(fired, "abcde");
    EXPECT_GE(Clock::now() - now, 200ms) << "the future timer fired early";
    loop.Cancel(later);  // fired or cancelled long ago: ignored
}

// A round waits no longer than the next deadline, however long it may wait.
TEST(ToolsEventLoop, ARoundEndsAtTheNextDeadline) {
    EventLoop loop;
    bool fired = false;
    loop.After(50ms, [&] { fired = true; });
    const auto before = Clock::now();
    loop.RunOnce(30s);
    EXPECT_TRUE(fired);
    EXPECT_LT(Clock::now() - before, 15s) << "the round waited for its longest, not the timer";
}

TEST(ToolsEventLoop, AScopedTimerKeepsOneTimerForAsLongAsItLives) {
    EventLoop loop;
    std::string fired;
    ScopedTimer timer(loop);
    EXPECT_FALSE(timer.Armed());
    // Set again before it fires: only the second action runs.
    timer.After(0ms, [&] { fired += '1'; });
    timer.After(0ms, [&] { fired += '2'; });
    EXPECT_TRUE(timer.Armed());
    RunUntil(loop, [&] { return !timer.Armed(); });
    EXPECT_EQ(fired, "2");

    // Cancelled, or gone with its owner: nothing runs.
    timer.After(0ms, [&] { fired += 'c'; });
    timer.Cancel();
    EXPECT_FALSE(timer.Armed());
    auto owned = std::make_unique<ScopedTimer>(loop);
    owned->After(0ms, [&] { fired += 'o'; });
    owned.reset();

    // An action that sets its own timer again (a periodic check) keeps it armed, and the
    // timer's end cancels the one it set.
    int rounds = 0;
    auto periodic = std::make_unique<ScopedTimer>(loop);
    std::function<void()> tick = [&] {
        ++rounds;
        periodic->After(0ms, tick);
    };
    periodic->After(0ms, tick);
    RunUntil(loop, [&] { return rounds >= 3; });
    EXPECT_TRUE(periodic->Armed());
    periodic.reset();
    const int before = rounds;
    loop.RunOnce(50ms);
    loop.RunOnce(50ms);
    EXPECT_EQ(rounds, before) << "the periodic action ran after its timer was destroyed";

    // An action may destroy the timer's owner.
    auto selfEnding = std::make_unique<ScopedTimer>(loop);
    selfEnding->After(0ms, [&] {
        selfEnding.reset();
        fired += 's';
    });
    RunUntil(loop, [&] { return selfEnding == nullptr; });
    EXPECT_EQ(fired, "2s");
}

}  // namespace
}  // namespace tools
