#include "platform/hw/pic.h"

namespace {
std::uint8_t Bit(int irq) {
    return static_cast<std::uint8_t>(1u << irq);
}

// The highest-priority (lowest-numbered) level set in bits, or 8 when none is.
int Highest(std::uint8_t bits) {
    for (int irq = 0; irq < 8; ++irq)
        if (bits & Bit(irq)) return irq;
    return 8;
}
}  // namespace

std::uint8_t Pic8259::In(std::uint16_t port) {
    if (port == pic::MaskPort) return imr_;
    return readIsr_ ? isr_ : irr_;
}

void Pic8259::Out(std::uint16_t port, std::uint8_t value) {
    if (port == pic::MaskPort) {
        // ICW2 to ICW4 follow an ICW1 on this port; the BIOS's vector base and modes stay.
        if (initWordsLeft_ > 0) {
            --initWordsLeft_;
            return;
        }
        imr_ = value;  // OCW1
        return;
    }
    if (value & pic::Icw1) {
        // A reinitialisation clears the mask and in-service state; ICW2..ICW4 follow.
        imr_ = 0;
        isr_ = 0;
        irr_ = 0;
        readIsr_ = false;
        initWordsLeft_ = (value & 0x01) ? 3 : 2;
        return;
    }
    if (value & pic::Ocw3) {
        if ((value & 0x03) == (pic::ReadIrr & 0x03)) readIsr_ = false;
        if ((value & 0x03) == (pic::ReadIsr & 0x03)) readIsr_ = true;
        return;
    }
    // OCW2: only the end-of-interrupt commands are modelled; rotation is not used on a PC.
    if ((value & 0xE0) == pic::NonSpecificEoi) {
        const int level = Highest(isr_);
        if (level < 8) isr_ = static_cast<std::uint8_t>(isr_ & ~Bit(level));
    } else if ((value & 0xE0) == pic::SpecificEoi) {
        isr_ = static_cast<std::uint8_t>(isr_ & ~Bit(value & 0x07));
    }
}

void Pic8259::SetRequestLine(int irq, bool high) {
    const std::uint8_t bit = Bit(irq);
    const bool wasHigh = (lines_ & bit) != 0;
    if (high && !wasHigh) irr_ |= bit;
    if (!high) irr_ = static_cast<std::uint8_t>(irr_ & ~bit);
    lines_ =
        high ? static_cast<std::uint8_t>(lines_ | bit) : static_cast<std::uint8_t>(lines_ & ~bit);
}

int Pic8259::Pending() const {
    const int request = Highest(static_cast<std::uint8_t>(irr_ & ~imr_));
    // Fully nested: a request waits while one of equal or higher priority is in service.
    if (request < Highest(isr_)) return request;
    return -1;
}

std::uint8_t Pic8259::Acknowledge(int irq) {
    const std::uint8_t bit = Bit(irq);
    irr_ = static_cast<std::uint8_t>(irr_ & ~bit);
    isr_ |= bit;
    return static_cast<std::uint8_t>(pic::VectorBase + irq);
}
