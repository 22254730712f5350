// The door's own UART driver: its record, rings and the COM port table.
#pragma once

#include <cstdint>

#include "platform/dos.h"

constexpr std::uint16_t RxRingSize = 1024;
constexpr std::int16_t TxRingSize = 2048;

// The slot after the given one in a ring of size slots numbered from 1.
template <typename Slot>
constexpr Slot NextSlot(Slot slot, Slot size) {
    return slot == size ? Slot{1} : static_cast<Slot>(slot + 1);
}

extern const std::uint16_t ComBase[5];  // indexed by PortNumber 1 to 4
extern const std::uint8_t ComVector[5];
extern const std::uint8_t ComIrq[5];

struct UartPortState {
    std::uint16_t DataPort = 0;
    std::uint16_t IerPort = 0;
    std::uint16_t IirPort = 0;
    std::uint16_t LcrPort = 0;
    std::uint16_t McrPort = 0;
    std::uint16_t LsrPort = 0;
    std::uint16_t MsrPort = 0;
    std::uint8_t SavedIer = 0;
    std::uint8_t SavedMcr = 0;
    InterruptHandler SavedVector = nullptr;
    std::uint8_t SavedPicMask = 0;
    std::uint8_t PicBit = 0;
    std::uint8_t VectorNumber = 0;
    std::uint8_t RxRing[RxRingSize] = {};  // slot s is RxRing[s - 1]
    std::uint16_t RxHead = 1;
    std::uint16_t RxTail = 1;
    std::uint16_t RxCount = 0;
    std::uint8_t TxRing[TxRingSize] = {};  // slot s is TxRing[s - 1]
    std::int16_t TxHead = 1;
    std::int16_t TxTail = 1;
    std::int16_t TxCount = 0;
    bool PortOpen = false;
};

extern UartPortState PortState;
