#include "platform/machine.h"

#include <cstdlib>

#include "platform/hw/hardware.h"

namespace {
Machine* Current = nullptr;
}  // namespace

Machine& TheMachine() {
    // The program cannot run without a machine under it; this is a fault of the builder.
    if (Current == nullptr) std::abort();
    return *Current;
}

void InstallMachine(Machine* machine) {
    Current = machine;
}

void MachineEnter() {
    Machine& m = TheMachine();
    if (m.hooks != nullptr) m.hooks->Poll();
    if (m.hw == nullptr) return;
    m.servedAtEnter = m.hw->Served();
    HardwareService(m);
    // An interrupt is something coming in: whatever the program waited for may be here.
    if (m.hw->Served() != m.servedAtEnter) m.time->Busy();
}

void MachineIdlePoll() {
    Machine& m = TheMachine();
    m.quietPoll = m.hw == nullptr || m.hw->Served() == m.servedAtEnter;
    // One or two empty polls are the program looking: a wait paced by delays ends on one
    // poll and the next wait starts with another, microseconds apart on a PC. Three in a
    // row with nothing between them is the program waiting.
    if (++m.idleRun >= 3) {
        MachineFlush();
        m.time->Idle();
    }
}

void MachineActivity() {
    Machine& m = TheMachine();
    m.idleRun = 0;
    m.quietPoll = false;
    m.time->Busy();
}

void MachineFlush() {
    Machine& m = TheMachine();
    for (FossilPortState& port : m.fossil)
        if (port.attached != nullptr) port.attached->Flush();
    if (m.hooks != nullptr) m.hooks->Flush();
}
