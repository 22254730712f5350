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
    // A single empty poll is the program looking; two in a row with nothing between them
    // is the program waiting.
    if (++m.IdleRun >= 2) {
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
