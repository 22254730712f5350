#include "platform/hw/uart_preset.h"

#include "platform/hw/uart.h"

namespace {

// The divisor latch for a bit rate on the PC's 1.8432 MHz clock; 12 (9600 bit/s) for a rate
// it cannot give.
std::uint16_t DivisorFor(std::uint32_t bitRate) {
    if (bitRate == 0 || bitRate > 115200 || 115200 % bitRate != 0) return 12;
    return static_cast<std::uint16_t>(115200 / bitRate);
}

}  // namespace

void PresetUart(Uart& uart, const UartPreset& preset) {
    const std::uint16_t base = uart.Base();
    const std::uint16_t divisor = DivisorFor(preset.bitRate);
    uart.Out(base + uart::Lcr, uart::LcrDlab);
    uart.Out(base + uart::Dll, static_cast<std::uint8_t>(divisor & 0xFF));
    uart.Out(base + uart::Dlm, static_cast<std::uint8_t>(divisor >> 8));
    uart.Out(base + uart::Lcr, 0x03);  // 8 data bits, no parity, 1 stop bit, DLAB off
    uart.Out(base + uart::Mcr, static_cast<std::uint8_t>((preset.dtr ? uart::McrDtr : 0) |
                                                         (preset.rts ? uart::McrRts : 0)));
}
