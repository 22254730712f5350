// The PC's I/O hardware behind the port bus: the 8259, a UART or nothing at each COM
// address, and the processor's interrupt flag. Whoever builds the machine owns one and
// points Machine::Hw at it; with none, every port reads FFh.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/hw/pic.h"
#include "platform/hw/port_bus.h"
#include "platform/hw/uart.h"

struct Machine;
class Line;

class Hardware {
  public:
    // The standard PC serial ports, by COM number 1 to 4.
    static constexpr std::uint16_t ComAddress[5] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
    static constexpr int ComIrqLine[5] = {0, 4, 3, 4, 3};

    Hardware();
    Hardware(const Hardware&) = delete;
    Hardware& operator=(const Hardware&) = delete;

    // Fits a UART at the COM port's address, its wire the line (nullptr: no cable).
    Uart& FitUart(int comNumber, UartKind kind, Line* line);
    // The UART at the COM port, or nullptr when none is fitted.
    Uart* ComUart(int comNumber) const;

    PortBus& Bus() { return bus_; }
    Pic8259& Pic() { return pic_; }

    bool InterruptFlag() const { return interruptFlag_; }
    void SetInterruptFlag(bool on) { interruptFlag_ = on; }
    // Interrupts delivered so far.
    std::uint64_t Served() const { return served_; }

    // One character time on every UART, then delivery of what the 8259 lets through.
    // Nothing happens while a handler runs: a handler takes no time.
    void Service(Machine& machine);
    // Lets each transmitter send what its registers hold, as the chips do after the
    // program has stopped touching them.
    void Settle();

  private:
    void Deliver(Machine& machine);
    void RouteIrq(int irq);

    PortBus bus_;
    Pic8259 pic_;
    std::unique_ptr<Uart> uarts_[5];
    bool interruptFlag_ = true;
    bool inHandler_ = false;
    std::uint64_t served_ = 0;
};

// Lets the lines' pending bytes into the UARTs and runs any interrupt the 8259 lets through.
void HardwareService(Machine& machine);
