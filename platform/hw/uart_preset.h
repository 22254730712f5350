// A UART as board software leaves it before it starts a door: the line's speed, 8 data
// bits, no parity, one stop bit, and DTR and RTS as the board had them.
#pragma once

#include <cstdint>

class Uart;

struct UartPreset {
    std::uint32_t bitRate = 9600;  // one the PC's 1.8432 MHz clock divides into; else 9600
    bool dtr = false;
    bool rts = false;
};

// Writes the preset through the UART's registers, as the board's own driver would.
void PresetUart(Uart& uart, const UartPreset& preset);
