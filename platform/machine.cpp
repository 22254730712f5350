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
    if (m.Host != nullptr) m.Host->Poll();
    if (m.Hw == nullptr) return;
    m.ServedAtEnter = m.Hw->Served();
    HardwareService(m);
    // An interrupt is something coming in: whatever the program waited for may be here.
    if (m.Hw->Served() != m.ServedAtEnter) m.Time->Busy();
}

void MachineIdlePoll() {
    Machine& m = TheMachine();
    m.QuietPoll = m.Hw == nullptr || m.Hw->Served() == m.ServedAtEnter;
    // One or two empty polls are the program looking: a wait paced by delays ends on one
    // poll and the next wait starts with another, microseconds apart on a PC. Three in a
    // row with nothing between them is the program waiting.
    if (++m.IdleRun >= 3) {
        MachineFlush();
        m.Time->Idle();
    }
}

void MachineActivity() {
    Machine& m = TheMachine();
    m.IdleRun = 0;
    m.QuietPoll = false;
    m.Time->Busy();
}

void MachineFlush() {
    Machine& m = TheMachine();
    for (FossilPortState& port : m.Fossil)
        if (port.Attached != nullptr) port.Attached->Flush();
    if (m.Host != nullptr) m.Host->Flush();
}
