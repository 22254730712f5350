// What one platform call costs the door on the host machine, on the FOSSIL path as board
// software hands it the caller (standard output on a pipe, here /dev/null): the three
// calls an ANSI screen makes for every byte (carrier test, transmit, local mirror), and
// the byte as a whole. The machine is the host build the mervano program runs on, so the
// figures include its signal and painter checks, the line and the emulated console.
//   mervano_host_bench [Google Benchmark options]
// The benchmarks with a fixed iteration count ("iterations:" in the name) are there for
// an instruction count under callgrind: the difference between the two counts, divided by
// the difference in iterations, is what one call executes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "console/output.h"
#include "door/door_info.h"
#include "platform/host/machine.h"
#include "platform/screen.h"
#include "serial/fossil_calls.h"
#include "serial/port_ops.h"

namespace {

// One line of an ANSI menu screen as the sysop's drawing program writes them: a colour
// sequence before every eighteen characters, CR LF at the end (114 bytes).
std::string ScreenLine() {
    std::string line;
    const char* words[] = {"harbor bakery rope", "nets fish chandler", "tide gull lantern ",
                           "quay sail cod kelp"};
    for (int i = 0; i < 4; ++i) {
        line += "\x1b[0;1;3";
        line += static_cast<char>('1' + i);
        line += ";40m";
        line += words[i];
    }
    return line + "\r\n";
}

const std::string Line = ScreenLine();

// Walks the screen line byte by byte, as a screen file is sent.
class ScreenBytes {
  public:
    std::uint8_t Next() {
        const auto ch = static_cast<std::uint8_t>(Line[at_]);
        if (++at_ == Line.size()) at_ = 0;
        return ch;
    }

  private:
    std::size_t at_ = 0;
};

void BM_HostCarrierTest(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CarrierDetected());
    state.SetItemsProcessed(state.iterations());
}

void BM_HostTransmit(benchmark::State& state) {
    ScreenBytes bytes;
    const auto port = static_cast<std::uint16_t>(DoorInfo.FossilPort);
    for (auto _ : state) FossilCall(FossilTransmit, port, bytes.Next());
    state.SetItemsProcessed(state.iterations());
}

void BM_HostLocalMirror(benchmark::State& state) {
    ScreenBytes bytes;
    for (auto _ : state) LocalChar(bytes.Next());
    state.SetItemsProcessed(state.iterations());
}

// The part of the local mirror that is the emulated ANSI console and video memory, without
// the platform call around it.
void BM_EmulatedConsole(benchmark::State& state) {
    ScreenBytes bytes;
    auto screen = std::make_unique<LocalScreen>();
    for (auto _ : state) screen->AnsiOut(bytes.Next());
    state.SetItemsProcessed(state.iterations());
}

// The three calls together, as the screen display makes them for one byte.
void BM_HostScreenByte(benchmark::State& state) {
    ScreenBytes bytes;
    for (auto _ : state) {
        if (!CarrierDetected()) {
            state.SkipWithError("the carrier dropped");
            break;
        }
        SendChar(bytes.Next());
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr int FewCalls = 1 << 18;
constexpr int ManyCalls = 1 << 19;

#define MERVANO_HOST_CALL(name)            \
    BENCHMARK(name);                       \
    BENCHMARK(name)->Iterations(FewCalls); \
    BENCHMARK(name)->Iterations(ManyCalls)

MERVANO_HOST_CALL(BM_HostCarrierTest);
MERVANO_HOST_CALL(BM_HostTransmit);
MERVANO_HOST_CALL(BM_HostLocalMirror);
MERVANO_HOST_CALL(BM_EmulatedConsole);
MERVANO_HOST_CALL(BM_HostScreenByte);

void RunBenchmarks() {
    // A door on COM1 behind the host's FOSSIL driver, with an ANSI caller.
    DoorInfo = {};
    DoorInfo.PortNumber = 1;
    DoorInfo.FossilPort = 0;
    DoorInfo.AnsiMode = true;
    FossilInit();
    if (!DoorInfo.FossilActive) return;
    benchmark::RunSpecifiedBenchmarks();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The caller's line: input that stays open and brings nothing, output thrown away.
    int in[2];
    const int out = ::open("/dev/null", O_WRONLY);
    if (::pipe(in) != 0 || out < 0) return 2;
    HostWiring wiring;
    wiring.inFd = in[0];
    wiring.outFd = out;
    RunOnHost(wiring, RunBenchmarks);
    benchmark::Shutdown();
    return 0;
}
