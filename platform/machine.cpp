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

void InstallMachine(Machine* machine) { Current = machine; }

void MachineEnter() {
    Machine& m = TheMachine();
    if (m.Host != nullptr) m.Host->Poll();
    if (m.Hw != nullptr) HardwareService(m);
}

void MachineIdlePoll() {
    Machine& m = TheMachine();
    // One or two empty polls are the program looking: a wait paced by delays ends on one
    // poll and the next wait starts with another, microseconds apart on a PC. Three in a
    // row with nothing between them is the program waiting.
    if (++m.IdleRun >= 3) {
        MachineFlush();
        m.Time->Idle();
    }
}

void MachineActivity() { TheMachine().IdleRun = 0; }

void MachineFlush() {
    Machine& m = TheMachine();
    for (FossilPortState& port : m.Fossil)
        if (port.Attached != nullptr) port.Attached->Flush();
    if (m.Host != nullptr) m.Host->Flush();
}
