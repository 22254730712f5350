// Interrupt 14h: the FOSSIL serial driver, when one is resident.
#pragma once

#include <cstdint>

#include "platform/machine.h"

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

// The status function's bits.
constexpr std::uint8_t FossilStatusDataReady = 0x01;  // AH bit 0
constexpr std::uint8_t FossilStatusTxEmpty = 0x60;    // AH bits 5 and 6: room to send
constexpr std::uint8_t FossilStatusAlwaysSet = 0x08;  // AL bit 3, set by every FOSSIL
constexpr std::uint8_t FossilStatusCarrier = 0x80;    // AL bit 7

// The whole driver: every function, on any machine, with the call traced.
std::uint16_t Int14Call(std::uint16_t ax, std::uint16_t dx);

// A status test answered from what the line keeps, while it may still be (else false).
inline bool StatusFromShortcut(LineShortcut& s, std::uint16_t& status) {
    if (s.statusLooks <= 0) return false;
    --s.statusLooks;
    const auto ah = static_cast<std::uint8_t>(FossilStatusTxEmpty |
                                              (s.byteWaiting ? FossilStatusDataReady : 0));
    const auto al =
        static_cast<std::uint8_t>(FossilStatusAlwaysSet | (s.carrier ? FossilStatusCarrier : 0));
    status = static_cast<std::uint16_t>(ah << 8 | al);
    return true;
}

// A byte to send put straight into the line's output, while it has room there (else false).
inline bool TransmitToShortcut(LineShortcut& s, std::uint8_t ch) {
    if (s.room >= s.roomEnd) return false;
    *s.room++ = ch;
    return true;
}

// Issues interrupt 14h with AX and DX loaded; returns AX as the driver leaves it.
// The calls a screen makes for every byte (status, transmit, local write) are answered
// here when nothing is pending and the line keeps its shortcut; everything else goes
// through the whole driver.
[[gnu::always_inline]] inline std::uint16_t Int14(std::uint16_t ax, std::uint16_t dx) {
    Machine& m = TheMachine();
    if (!MachineQuiet(m)) [[unlikely]]
        return Int14Call(ax, dx);
    const auto function = static_cast<std::uint8_t>(ax >> 8);
    const auto al = static_cast<std::uint8_t>(ax & 0xFF);
    if (function == FossilWriteLocal) {
        // Function 13h takes no port: it answers whenever any port has a driver.
        for (const FossilPortState& port : m.fossil) {
            if (port.attached != nullptr) {
                m.screen.AnsiOut(al);
                if (m.console != nullptr) m.console->ConsoleByte(ConsoleChannel::FossilLocal, al);
                return ax;
            }
        }
        return ax;
    }
    if (dx < 4 && m.fossil[dx].attached != nullptr) {
        LineShortcut& s = m.fossil[dx].attached->shortcut;
        std::uint16_t status = 0;
        if (function == FossilStatus && StatusFromShortcut(s, status)) return status;
        if (function == FossilTransmit && TransmitToShortcut(s, al))
            return static_cast<std::uint16_t>(FossilStatusTxEmpty << 8 | al);
    }
    return Int14Call(ax, dx);
}
