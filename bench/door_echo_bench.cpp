// Echo latency of the whole door on the UART path, on the simulated PC: the door runs its
// own start-up, introduction and menu page on COM1 (a 16550A, no FOSSIL driver), and a
// caller at the menu prompt types a digit and a backspace in turn, each at a random moment
// after the previous echo. Two clocks are read for every key: the simulated PC's clock
// from the moment the caller sent the byte to the echo leaving the UART (the door's
// polling pace, as a PC would see it), and the host's clock from the byte entering the
// UART to its echo leaving it (the work the door and the machine models do for one key).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/driver.h"
#include "door/door_info.h"
#include "platform/sim/machine.h"
#include "serial/port_state.h"

namespace {

constexpr int KeysTyped = 400;
const std::string IntroPrompt = "Press ENTER To Continue -> ";
const std::string MenuPrompt = "Press ENTER to exit -> ";

// The caller's end of the wire, typing by what it has seen come back.
class TypingCaller : public Line {
  public:
    explicit TypingCaller(sim::SimMachine& m) : m_(m), rng_(1954) {}

    bool Carrier() override { return true; }
    bool ByteWaiting() override { return !queue_.empty() && m_.Now() >= releaseAt_; }
    std::uint8_t ReadByte() override {
        const std::uint8_t b = queue_.front();
        queue_.erase(queue_.begin());
        if (measuring_) hostSent_ = std::chrono::steady_clock::now();
        return b;
    }
    void WriteByte(std::uint8_t ch) override {
        seen_.push_back(static_cast<char>(ch));
        if (phase_ == Phase::Intro && EndsWith(IntroPrompt)) {
            Send('\r', 0);
            phase_ = Phase::Menu;
        } else if (phase_ == Phase::Menu && EndsWith(MenuPrompt)) {
            phase_ = Phase::Keys;
            NextKey();
        } else if (phase_ == Phase::Keys && measuring_ && ch == expected_) {
            const auto host = std::chrono::steady_clock::now() - hostSent_;
            hostUs.push_back(std::chrono::duration<double, std::micro>(host).count());
            simMs.push_back(static_cast<double>(m_.Now() - sentAt_));
            measuring_ = false;
            NextKey();
        }
        if (seen_.size() > 4096) seen_.erase(0, seen_.size() - 256);
    }

    std::vector<double> hostUs;
    std::vector<double> simMs;

  private:
    enum class Phase { Intro, Menu, Keys, Done };

    bool EndsWith(const std::string& s) const {
        return seen_.size() >= s.size() && seen_.compare(seen_.size() - s.size(), s.size(), s) == 0;
    }
    void Send(std::uint8_t b, std::int64_t afterMs) {
        queue_.push_back(b);
        releaseAt_ = m_.Now() + afterMs;
    }
    // A digit, then a backspace that takes it away again, so the line never fills up;
    // after the last key an empty Enter leaves the menus.
    void NextKey() {
        if (static_cast<int>(hostUs.size()) == KeysTyped) {
            Send('\r', 0);
            phase_ = Phase::Done;
            return;
        }
        const std::uint8_t key = hostUs.size() % 2 == 0 ? '1' : 0x08;
        Send(key, std::uniform_int_distribution<std::int64_t>(3, 40)(rng_));
        sentAt_ = releaseAt_;
        expected_ = key;
        measuring_ = true;
    }

    sim::SimMachine& m_;
    std::mt19937 rng_;
    std::vector<std::uint8_t> queue_;
    std::int64_t releaseAt_ = 0;
    std::int64_t sentAt_ = 0;
    std::chrono::steady_clock::time_point hostSent_{};
    std::uint8_t expected_ = 0;
    bool measuring_ = false;
    Phase phase_ = Phase::Intro;
    std::string seen_;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
    return v[at];
}

std::string Dos(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

void BM_UartEchoAtMenuPrompt(benchmark::State& state) {
    for (auto _ : state) {
        DoorInfo = {};
        PortState = {};
        sim::SimMachine m;
        TypingCaller caller(m);
        m.Hw().FitUart(1, UartKind::Ns16550A, &caller);
        m.AddFile("DOOR.SYS", Dos({"BENCH CALLER", "1", "38400", "60", "GR", "1"}));
        m.AddFile("MERVANO.CNF", Dos({"1", "1", "ACME"}));
        m.AddFile("MENU1.ANS", "\x1b[0;1;36;40m 1  Acme Hardware\r\n\x1b[0m");
        benchmark::DoNotOptimize(m.Run(MervanoMain));
        if (static_cast<int>(caller.hostUs.size()) != KeysTyped) {
            state.SkipWithError("the door did not echo every key");
            return;
        }
        state.counters["keys"] = static_cast<double>(caller.hostUs.size());
        state.counters["host_p50_us"] = Percentile(caller.hostUs, 0.50);
        state.counters["host_p99_us"] = Percentile(caller.hostUs, 0.99);
        state.counters["sim_p50_ms"] = Percentile(caller.simMs, 0.50);
        state.counters["sim_p99_ms"] = Percentile(caller.simMs, 0.99);
        state.counters["sim_max_ms"] = Percentile(caller.simMs, 1.0);
    }
}
BENCHMARK(BM_UartEchoAtMenuPrompt)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
