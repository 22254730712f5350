// The processor's side of the hardware: IN and OUT, CLI and STI, HLT.
#include "platform/cpu.h"

#include "platform/hw/hardware.h"
#include "platform/machine.h"

std::uint8_t PortIn(std::uint16_t port) {
    MachineEnter();
    Hardware* hw = TheMachine().hw;
    return hw != nullptr ? hw->Bus().In(port) : PortBus::Floating;
}

void PortOut(std::uint16_t port, std::uint8_t value) {
    MachineEnter();
    if (Hardware* hw = TheMachine().hw) hw->Bus().Out(port, value);
}

void DisableInterrupts() {
    // An interrupt already pending is taken before CLI.
    MachineEnter();
    if (Hardware* hw = TheMachine().hw) hw->SetInterruptFlag(false);
}

void EnableInterrupts() {
    if (Hardware* hw = TheMachine().hw) hw->SetInterruptFlag(true);
    MachineEnter();
}

void WaitForInterrupt() {
    Machine& m = TheMachine();
    Hardware* hw = m.hw;
    if (hw == nullptr) {
        // No device could ever interrupt; only the timer tick ends the halt.
        MachineEnter();
        MachineIdlePoll();
        return;
    }
    const std::uint64_t before = hw->Served();
    MachineEnter();
    if (hw->Served() != before) return;
    // Nothing came: the machine sleeps until the next timer tick, which also ends a HLT.
    MachineFlush();
    m.time->Idle();
    MachineEnter();
}
