// The door's own UART driver: opens and closes COM1 to COM4, moves bytes between the UART
// and the two rings in its interrupt handler, and queues bytes for sending.
#include "serial/uart_driver.h"

#include "door/door_info.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "serial/port_ops.h"
#include "serial/port_state.h"

const std::uint16_t ComBase[5] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
const std::uint8_t ComVector[5] = {0, 0x0C, 0x0B, 0x0C, 0x0B};
const std::uint8_t ComIrq[5] = {0, 4, 3, 4, 3};

UartPortState PortState;

namespace {

constexpr std::uint16_t PicCommand = 0x20;
constexpr std::uint16_t PicMask = 0x21;
constexpr std::uint8_t EndOfInterrupt = 0x20;

constexpr std::uint8_t IerReceivedData = 0x01;
constexpr std::uint8_t IerThrEmpty = 0x02;
constexpr std::uint8_t IirNonePending = 0x01;
constexpr std::uint8_t IirCauseBits = 0x06;
constexpr std::uint8_t LcrEightNoneOne = 0x03;
constexpr std::uint8_t McrDtr = 0x01;
constexpr std::uint8_t McrRtsOut2 = 0x0A;
constexpr std::uint8_t LsrThrEmpty = 0x20;

// IIR bits 1-2.
enum : std::uint8_t {
    CauseModemStatus = 0,
    CauseThrEmpty = 1,
    CauseReceivedData = 2,
    CauseLineStatus = 3,
};

}  // namespace

void OpenPort() {
    UartPortState& p = PortState;
    if (DoorInfo.FossilActive) {
        FossilInit();
        return;
    }
    if (p.PortOpen) return;
    if (DoorInfo.PortNumber < 1 || DoorInfo.PortNumber > 4) return;

    const std::uint16_t base = ComBase[DoorInfo.PortNumber];
    p.DataPort = base;
    p.IerPort = base + 1;
    p.IirPort = base + 2;
    p.LcrPort = base + 3;
    p.McrPort = base + 4;
    p.LsrPort = base + 5;
    p.MsrPort = base + 6;

    p.VectorNumber = ComVector[DoorInfo.PortNumber];
    p.PicBit = static_cast<std::uint8_t>(1u << ComIrq[DoorInfo.PortNumber]);

    p.SavedIer = PortIn(p.IerPort);
    PortOut(p.IerPort, 0x00);
    if (PortIn(p.IerPort) != 0x00) return;  // no UART answers at the address

    DisableInterrupts();
    p.SavedPicMask = PortIn(PicMask);
    PortOut(PicMask, p.SavedPicMask | p.PicBit);
    EnableInterrupts();

    PurgeOutput();
    PurgeInput();

    p.SavedVector = DosGetVector(p.VectorNumber);
    DosSetVector(p.VectorNumber, UartIsr);

    p.PortOpen = true;

    PortOut(p.LcrPort, LcrEightNoneOne);

    DisableInterrupts();
    p.SavedMcr = PortIn(p.McrPort);
    PortOut(p.McrPort, (p.SavedMcr & McrDtr) | McrRtsOut2);
    EnableInterrupts();

    PortOut(p.IerPort, IerReceivedData);

    DisableInterrupts();
    PortOut(PicMask, PortIn(PicMask) & static_cast<std::uint8_t>(~p.PicBit));
    EnableInterrupts();
}

void ClosePort() {
    UartPortState& p = PortState;
    if (DoorInfo.FossilActive) {
        FossilDeinit();
        return;
    }
    if (!p.PortOpen) return;
    p.PortOpen = false;

    PortOut(p.McrPort, p.SavedMcr);
    PortOut(p.IerPort, p.SavedIer);

    DisableInterrupts();
    const std::uint8_t now = PortIn(PicMask);
    PortOut(PicMask, (now & static_cast<std::uint8_t>(~p.PicBit)) | (p.SavedPicMask & p.PicBit));
    EnableInterrupts();

    DosSetVector(p.VectorNumber, p.SavedVector);
}

// Runs with interrupts disabled from entry to return; serves every pending cause, then
// ends the interrupt once.
void UartIsr() {
    UartPortState& p = PortState;
    std::uint8_t iir = PortIn(p.IirPort);
    while ((iir & IirNonePending) == 0) {
        switch ((iir & IirCauseBits) >> 1) {
            case CauseModemStatus:
                PortIn(p.MsrPort);
                break;
            case CauseThrEmpty:
                if (p.TxCount == 0) {
                    PortOut(p.IerPort, PortIn(p.IerPort) & static_cast<std::uint8_t>(~IerThrEmpty));
                } else if (PortIn(p.LsrPort) & LsrThrEmpty) {
                    PortOut(p.DataPort, p.TxRing[p.TxTail - 1]);
                    p.TxTail = NextSlot(p.TxTail, TxRingSize);
                    --p.TxCount;
                }
                break;
            case CauseReceivedData: {
                const std::uint8_t ch = PortIn(p.DataPort);
                if (p.RxCount < RxRingSize) {
                    p.RxRing[p.RxHead - 1] = ch;
                    p.RxHead = NextSlot(p.RxHead, RxRingSize);
                    ++p.RxCount;
                }
                break;
            }
            case CauseLineStatus:
                PortIn(p.LsrPort);
                break;
        }
        iir = PortIn(p.IirPort);
    }
    PortOut(PicCommand, EndOfInterrupt);
}

void QueueTxByte(std::uint8_t ch) {
    UartPortState& p = PortState;
    while (!TxHasRoom()) WaitForInterrupt();
    DisableInterrupts();
    p.TxRing[p.TxHead - 1] = ch;
    p.TxHead = NextSlot(p.TxHead, TxRingSize);
    ++p.TxCount;
    PortOut(p.IerPort, PortIn(p.IerPort) | IerThrEmpty);
    EnableInterrupts();
}
