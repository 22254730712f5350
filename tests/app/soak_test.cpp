// The soak: many whole sessions on the simulated PC with random callers: random keys,
// random pauses between them (some longer than the inactivity limits), random hang-ups,
// any time of day and any time limit. Each session must end through the door exit with
// exit code 0, the port handed back, within its virtual-time bound.
//
// Not part of the normal run. One command (after a build into build/):
//   build/tests/mervano_tests --gtest_also_run_disabled_tests --gtest_filter='Soak.*'
// MERVANO_SOAK_SESSIONS (default 400) sets the count, MERVANO_SOAK_SEED (default 1) the
// seed; a failing session is named with the seed and index that replay it alone
// (MERVANO_SOAK_FIRST=index MERVANO_SOAK_SESSIONS=1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "fuzz/cases/session_case.h"

namespace {

long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

template <typename T>
T Pick(std::mt19937& rng, T low, T high) {
    return std::uniform_int_distribution<T>(low, high)(rng);
}

bool Chance(std::mt19937& rng, int percent) {
    return Pick(rng, 1, 100) <= percent;
}

// Mostly the keys the door offers, sometimes any byte at all.
std::string RandomKeys(std::mt19937& rng) {
    static const std::string Useful = "\r\r\r\r1234567890QqPpTtNn;\x08\x7f ";
    std::string keys;
    for (int n = Pick(rng, 1, 6); n > 0; --n) {
        if (Chance(rng, 12))
            keys.push_back(static_cast<char>(Pick(rng, 0, 255)));
        else
            keys.push_back(Useful[Pick<std::size_t>(rng, 0, Useful.size() - 1)]);
    }
    return keys;
}

std::int64_t RandomPause(std::mt19937& rng) {
    const int roll = Pick(rng, 1, 100);
    if (roll <= 70) return Pick<std::int64_t>(rng, 20, 3000);
    if (roll <= 90) return Pick<std::int64_t>(rng, 3, 60) * sim::Second;
    if (roll <= 97) return Pick<std::int64_t>(rng, 100, 300) * sim::Second;
    return Pick<std::int64_t>(rng, 590, 660) * sim::Second;  // about the FOSSIL limit
}

fuzzcase::SessionPlan RandomPlan(std::mt19937& rng) {
    fuzzcase::SessionPlan plan;
    plan.mode.local = Chance(rng, 25);
    plan.mode.ansi = Chance(rng, 50);
    plan.dorinfo = Chance(rng, 20);
    plan.noDriver = !plan.mode.local && Chance(rng, 4);
    plan.uart = !plan.mode.local && !plan.noDriver && Chance(rng, 30);
    if (Chance(rng, 15)) {
        plan.hour = 23;  // the call runs past midnight
        plan.minute = Pick(rng, 40, 59);
    } else {
        plan.hour = Pick(rng, 0, 23);
        plan.minute = Pick(rng, 0, 59);
    }
    plan.minutes = Chance(rng, 10) ? Pick(rng, -5, 4) : Pick(rng, 5, 90);
    const int bursts = Pick(rng, 0, 60);
    for (int i = 0; i < bursts; ++i) {
        if (Chance(rng, 60))
            plan.events.push_back({fuzzcase::SessionEvent::Wait, {}, RandomPause(rng)});
        plan.events.push_back({fuzzcase::SessionEvent::Keys, RandomKeys(rng), 0});
        if (Chance(rng, 1)) plan.events.push_back({fuzzcase::SessionEvent::HangUp, {}, 0});
    }
    return plan;
}

TEST(Soak, DISABLED_RandomCallersAlwaysEndThroughTheDoorExit) {
    const long seed = EnvNumber("MERVANO_SOAK_SEED", 1);
    const long first = EnvNumber("MERVANO_SOAK_FIRST", 0);
    const long count = EnvNumber("MERVANO_SOAK_SESSIONS", 400);
    int failures = 0;
    int listings = 0;  // sessions that reached the end of a listing
    int expired = 0;   // sessions whose time ran out
    std::int64_t virtualMs = 0;
    std::int64_t longest = 0;
    for (long index = first; index < first + count && failures < 10; ++index) {
        std::seed_seq seq{seed, index};
        std::mt19937 rng(seq);
        const fuzzcase::SessionPlan plan = RandomPlan(rng);
        const fuzzcase::Fault fault = fuzzcase::RunSession(plan);
        EXPECT_EQ(fault, "") << "session MERVANO_SOAK_SEED=" << seed
                             << " MERVANO_SOAK_FIRST=" << index;
        if (!fault.empty()) ++failures;
        virtualMs += fuzzcase::LastSessionMs;
        const std::string& seen = fuzzcase::LastSessionOutput;
        if (seen.find("Press ENTER To Continue - >") != std::string::npos) ++listings;
        if (seen.find("Your Time Has Expired!") != std::string::npos) ++expired;
        if (fuzzcase::LastSessionMs > longest) longest = fuzzcase::LastSessionMs;
    }
    std::printf(
        "soak: %ld sessions, %.1f virtual hours, longest %.1f minutes; %d reached a "
        "listing's end, %d ran out of time; %d failed\n",
        count, static_cast<double>(virtualMs) / sim::Hour,
        static_cast<double>(longest) / sim::Minute, listings, expired, failures);
}

}  // namespace
