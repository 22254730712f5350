// A wait for input paced by short delays: the delay after an empty poll is a waiting delay
// (which the host may take from time slept ahead), any other delay is slept in full, and
// anything the program does besides waiting gives up the time slept ahead.
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/host/clock.h"
#include "platform/machine.h"

namespace {

class RecordingClock : public Clock {
  public:
    std::int64_t NowMs() override { return 0; }
    void Sleep(std::int64_t ms) override { log += "sleep" + std::to_string(ms) + " "; }
    void Idle() override { log += "idle "; }
    void WaitingDelay(std::int64_t ms) override { log += "wait" + std::to_string(ms) + " "; }
    void Busy() override { log += "busy "; }
    std::string log;
};

class OneKey : public Keyboard {
  public:
    bool KeyWaiting() override { return waiting; }
    std::uint8_t ReadKey() override {
        waiting = false;
        return 'k';
    }
    bool waiting = false;
};

struct PacingCase {
    const char* name;
    const char* steps;  // p: key test, k: key test with a key there, w: text out, d: 2 ms delay
    const char* log;    // what the clock was asked, after the first step
};

TEST(WaitPacing, DelayAfterAnEmptyPollIsAWaitingDelay) {
    const PacingCase cases[] = {
        {"empty poll, delay", "pd", "wait2 "},
        {"a key found, delay", "kd", "busy busy sleep2 "},
        {"output between", "pwd", "busy busy sleep2 "},
        {"second delay after one poll", "pdd", "wait2 busy sleep2 "},
        {"the usual wait", "pdpdpd", "wait2 wait2 wait2 "},
    };
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingClock clock;
        OneKey keys;
        Machine machine;
        machine.time = &clock;
        machine.keys = &keys;
        InstallMachine(&machine);
        CrtDelay(1);  // a delay of its own: the run starts with activity
        clock.log.clear();
        for (const char* s = c.steps; *s != '\0'; ++s) {
            switch (*s) {
                case 'p':
                    EXPECT_FALSE(CrtKeyPressed());
                    break;
                case 'k':
                    keys.waiting = true;
                    EXPECT_TRUE(CrtKeyPressed());
                    break;
                case 'w':
                    CrtWrite('x');
                    break;
                case 'd':
                    CrtDelay(2);
                    break;
            }
        }
        EXPECT_EQ(clock.log, c.log);
        InstallMachine(nullptr);
    }
}

void SleepMs(int ms) {
    timespec span{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&span, &span) != 0) {
    }
}

TEST(HostWaitCredit, OneSleepInPollCoversTheShortDelaysAfterIt) {
    std::vector<int> waits;
    std::int64_t polledMs = 0;  // how long the polls took, as seen from inside them
    host::HostClock clock([&](int timeoutMs) {
        const std::int64_t start = host::MonotonicMs();
        waits.push_back(timeoutMs);
        SleepMs(timeoutMs);  // nothing comes: the poll times out
        polledMs += host::MonotonicMs() - start;
    });
    const std::int64_t start = host::MonotonicMs();
    clock.WaitingDelay(2);
    const std::int64_t aroundMs = host::MonotonicMs() - start;
    const std::int64_t firstPollMs = polledMs;
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0], host::HostClock::IdleMs);
    // All the poll slept beyond the 2 ms asked is credit, at least 48 ms (more when this
    // thread was held up, as on a loaded machine): the delays of 2 ms after it are paid from
    // it without a poll, and the next poll comes once it is spent. The clock measured the
    // poll between our two measurements of it.
    int paid = 0;
    for (clock.WaitingDelay(2); waits.size() == 1 && paid < 100000; clock.WaitingDelay(2)) {
        ++paid;
    }
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_GE(paid, (firstPollMs - 2) / 2);
    EXPECT_LE(paid, (aroundMs - 2) / 2);
    EXPECT_GE(paid, 24) << "the 48 ms slept ahead pay for twenty-four delays";
    // Without activity there are never more polls than one per IdleMs of delays.
    for (int i = 0; i < 100; ++i) clock.WaitingDelay(2);
    EXPECT_LE(waits.size(), 2u + 100 * 2 / host::HostClock::IdleMs);

    // Activity gives the credit up: the next waiting delay sleeps again.
    clock.WaitingDelay(2);
    const std::size_t before = waits.size();
    clock.Busy();
    clock.WaitingDelay(2);
    EXPECT_EQ(waits.size(), before + 1);
}

TEST(HostWaitCredit, InputWakingThePollEarlyDoesNotShortenTheDelay) {
    host::HostClock clock([](int) {});  // input is there at once
    const std::int64_t start = host::MonotonicMs();
    clock.WaitingDelay(30);
    EXPECT_GE(host::MonotonicMs() - start, 30);
    // Nothing was slept ahead, so the next delay sleeps too.
    const std::int64_t next = host::MonotonicMs();
    clock.WaitingDelay(20);
    EXPECT_GE(host::MonotonicMs() - next, 20);
}

}  // namespace
