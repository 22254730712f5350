// Interrupt 14h: the FOSSIL serial driver, when one is resident.
#pragma once

#include <cstdint>

// Issues interrupt 14h with AX and DX loaded; returns AX as the driver leaves it.
std::uint16_t Int14(std::uint16_t ax, std::uint16_t dx);

// The FOSSIL functions the door uses, as AH values.
enum FossilFunction : std::uint8_t {
    FossilTransmit = 0x01,
    FossilReceive = 0x02,
    FossilStatus = 0x03,
    FossilInitialise = 0x04,
    FossilDeinitialise = 0x05,
    FossilPurgeOutput = 0x09,
    FossilPurgeInput = 0x0A,
    FossilWriteLocal = 0x13,
};

constexpr std::uint16_t FossilSignature = 0x1954;
