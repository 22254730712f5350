// The PC's 8259 programmable interrupt controller (the master, IRQ 0 to 7), as the BIOS
// leaves it: edge-triggered, fully nested (IRQ 0 highest), vectors 08h to 0Fh.
#pragma once

#include <cstdint>

#include "platform/hw/io_device.h"

namespace pic {
constexpr std::uint16_t CommandPort = 0x20;
constexpr std::uint16_t MaskPort = 0x21;
constexpr std::uint8_t VectorBase = 0x08;
constexpr std::uint8_t NonSpecificEoi = 0x20;  // OCW2
constexpr std::uint8_t SpecificEoi = 0x60;     // OCW2, low three bits the level
constexpr std::uint8_t Ocw3 = 0x08;            // bit 3 set, bit 4 clear: OCW3
constexpr std::uint8_t Icw1 = 0x10;            // bit 4 set: ICW1
constexpr std::uint8_t ReadIrr = 0x0A;         // OCW3: port 20h reads IRR
constexpr std::uint8_t ReadIsr = 0x0B;         // OCW3: port 20h reads ISR
// Timer, keyboard, cascade and floppy unmasked; the serial and printer lines masked.
constexpr std::uint8_t BiosMask = 0xB8;
}  // namespace pic

class Pic8259 : public IoDevice {
  public:
    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;

    // The level on one IR input. Only a rising edge makes a request; a request whose
    // line falls again before it is acknowledged is forgotten.
    void SetRequestLine(int irq, bool high);

    // The IRQ the processor would be interrupted for now, or -1.
    int Pending() const;
    // The processor's acknowledge: the request moves to in-service; returns the vector.
    std::uint8_t Acknowledge(int irq);

    std::uint8_t Mask() const { return imr_; }
    std::uint8_t InService() const { return isr_; }
    std::uint8_t Requests() const { return irr_; }

  private:
    std::uint8_t imr_ = pic::BiosMask;
    std::uint8_t irr_ = 0;
    std::uint8_t isr_ = 0;
    std::uint8_t lines_ = 0;
    bool readIsr_ = false;
    int initWordsLeft_ = 0;
};
