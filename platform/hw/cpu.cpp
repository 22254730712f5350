#include "platform/hw.h"
#include "platform/hw/hardware.h"
#include "platform/machine.h"

void HardwareService(Machine&) {}

std::uint8_t PortIn(std::uint16_t) {
    MachineEnter();
    return 0xFF;
}

void PortOut(std::uint16_t, std::uint8_t) { MachineEnter(); }

void DisableInterrupts() {}

void EnableInterrupts() { MachineEnter(); }

void WaitForInterrupt() {
    MachineEnter();
    MachineIdlePoll();
}
