#include "platform/machine.h"

#include <cstdlib>

#include "platform/hw/hardware.h"

namespace machine_detail {

Machine* Installed = nullptr;

void NoMachine() {
    std::abort();
}

void Attend(Machine& m) {
    if (m.hooks != nullptr) m.hooks->Poll();
    if (m.hw == nullptr) return;
    m.servedAtEnter = m.hw->Served();
    HardwareService(m);
    // An interrupt is something coming in: whatever the program waited for may be here.
    if (m.hw->Served() != m.servedAtEnter) m.time->Busy();
}

void EndActivity(Machine& m) {
    MachineEndIdleRun(m);
    m.quietPoll = false;
    m.time->Busy();
}

}  // namespace machine_detail

void InstallMachine(Machine* machine) {
    machine_detail::Installed = machine;
}

void MachineEndIdleRun(Machine& m) {
    m.idleRun = 0;
    if ((m.pending.load(std::memory_order_relaxed) & PendingIdleRun) != 0)
        MachineClear(m, PendingIdleRun);
}

void MachineIdlePoll() {
    Machine& m = TheMachine();
    m.quietPoll = m.hw == nullptr || m.hw->Served() == m.servedAtEnter;
    // One or two empty polls are the program looking: a wait paced by delays ends on one
    // poll and the next wait starts with another, microseconds apart on a PC. Three in a
    // row with nothing between them is the program waiting.
    if (m.idleRun++ == 0) MachineNote(m, PendingIdleRun);
    if (m.idleRun >= 3) {
        MachineFlush();
        m.time->Idle();
    }
}

void MachineFlush() {
    Machine& m = TheMachine();
    for (FossilPortState& port : m.fossil)
        if (port.attached != nullptr) port.attached->Flush();
    if (m.hooks != nullptr) m.hooks->Flush();
}
