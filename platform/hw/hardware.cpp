#include "platform/hw/hardware.h"

#include "platform/machine.h"

namespace {
// A handler may raise a new request before it returns; past this many in one service the
// program gets its next step first, as it does between interrupts on a PC.
constexpr int DeliveriesPerService = 16;
}  // namespace

Hardware::Hardware() {
    bus_.Map(pic::CommandPort, 2, &pic_);
}

Uart& Hardware::FitUart(int comNumber, UartKind kind, Line* line) {
    std::unique_ptr<Uart>& slot = uarts_[comNumber];
    if (slot) bus_.Unmap(slot.get());
    slot = std::make_unique<Uart>(ComAddress[comNumber], kind, line);
    const int irq = ComIrqLine[comNumber];
    slot->OnIrqChange([this, irq] { RouteIrq(irq); });
    bus_.Map(ComAddress[comNumber], uart::RegisterCount, slot.get());
    RouteIrq(irq);
    return *slot;
}

Uart* Hardware::ComUart(int comNumber) const {
    if (comNumber < 1 || comNumber > 4) return nullptr;
    return uarts_[comNumber].get();
}

// COM1 and COM3 share IRQ 4, COM2 and COM4 IRQ 3. A card with OUT2 off leaves the line
// undriven; the model takes an undriven line as low and two driving cards as a wired OR.
void Hardware::RouteIrq(int irq) {
    bool level = false;
    for (int com = 1; com <= 4; ++com)
        if (uarts_[com] && ComIrqLine[com] == irq && uarts_[com]->IrqLevel()) level = true;
    pic_.SetRequestLine(irq, level);
}

void Hardware::Service(Machine& machine) {
    if (inHandler_) return;
    for (int com = 1; com <= 4; ++com)
        if (uarts_[com]) uarts_[com]->Tick();
    Deliver(machine);
}

void Hardware::Deliver(Machine& machine) {
    for (int n = 0; n < DeliveriesPerService && interruptFlag_; ++n) {
        const int irq = pic_.Pending();
        if (irq < 0) return;
        const std::uint8_t vector = pic_.Acknowledge(irq);
        ++served_;
        MachineEndIdleRun(machine);  // something came: the program is not idling
        InterruptHandler handler = machine.vectors[vector];
        if (handler == nullptr) {
            // The BIOS's handler for an unexpected hardware interrupt masks the line and
            // ends the interrupt.
            pic_.Out(pic::MaskPort, static_cast<std::uint8_t>(pic_.Mask() | 1u << irq));
            pic_.Out(pic::CommandPort, pic::NonSpecificEoi);
            continue;
        }
        // The processor pushes the flags, clears IF and calls; IRET puts the flags back.
        const bool flag = interruptFlag_;
        interruptFlag_ = false;
        inHandler_ = true;
        try {
            handler();
        } catch (...) {
            inHandler_ = false;
            interruptFlag_ = flag;
            throw;
        }
        inHandler_ = false;
        interruptFlag_ = flag;
    }
}

void Hardware::Settle() {
    for (int com = 1; com <= 4; ++com) {
        Uart* u = uarts_[com].get();
        if (u == nullptr) continue;
        for (std::size_t n = 0; n <= uart::FifoSize + 1 && !u->TransmitterIdle(); ++n) u->Tick();
    }
}

void HardwareService(Machine& machine) {
    machine.hw->Service(machine);
}
