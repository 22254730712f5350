// Cost per byte sent and received on the door's two serial paths, on the simulated PC:
// the UART path (ring, interrupt handler, UART and 8259 models) against the FOSSIL path
// (one interrupt 14h call per byte). Both go through the same port operations the door uses.
#include <benchmark/benchmark.h>

#include <string>

#include "console/key_input.h"
#include "console/output.h"
#include "door/door_info.h"
#include "platform/sim/machine.h"
#include "serial/port_ops.h"
#include "serial/port_state.h"
#include "serial/uart_driver.h"

namespace {

enum Path { Uart = 0, Fossil = 1 };

// A door on COM1 through either driver, with the caller's line returned.
sim::SimLine& Connect(sim::SimMachine& m, Path path) {
    DoorInfo = {};
    PortState = {};
    DoorInfo.PortNumber = 1;
    DoorInfo.FossilPort = 0;
    if (path == Fossil) {
        sim::SimLine& line = m.AttachFossilCaller(0);
        FossilInit();
        OpenPort();
        return line;
    }
    sim::SimLine& line = m.AttachUartCaller(1, UartKind::Ns16550A);
    OpenPort();
    return line;
}

// Keeps captures and the virtual clock bounded over millions of bytes.
void Housekeep(sim::SimMachine& m, sim::SimLine& line, std::int64_t n) {
    if ((n & 0xFFFF) != 0) return;
    line.output.clear();
    m.SetTime(12, 0, 0);
}

void BM_SendChar(benchmark::State& state) {
    sim::SimMachine m;
    sim::SimLine& line = Connect(m, static_cast<Path>(state.range(0)));
    std::int64_t n = 0;
    for (auto _ : state) {
        SendChar(static_cast<std::uint8_t>('A' + (n & 15)));
        Housekeep(m, line, ++n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendChar)->Arg(Uart)->Arg(Fossil)->ArgName("fossil");

void BM_ReceiveChar(benchmark::State& state) {
    sim::SimMachine m;
    sim::SimLine& line = Connect(m, static_cast<Path>(state.range(0)));
    const std::string key = "k";
    std::int64_t n = 0;
    for (auto _ : state) {
        // One byte from the caller, waited for and read as the key routines do.
        line.Receive(key);
        while (!InputWaiting()) {
        }
        benchmark::DoNotOptimize(ReadRemoteChar());
        Housekeep(m, line, ++n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveChar)->Arg(Uart)->Arg(Fossil)->ArgName("fossil");

}  // namespace
