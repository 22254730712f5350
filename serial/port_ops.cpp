// Each operation takes the FOSSIL branch when a driver answered for the port, and the
// door's own UART driver otherwise; local mode comes out of the UART branch finding no
// port open.
#include "serial/port_ops.h"

#include "door/door_info.h"
#include "platform/cpu.h"
#include "serial/fossil_calls.h"
#include "serial/port_state.h"

namespace {

constexpr std::uint8_t FossilCarrier = 0x80;  // AL bit 7 of the status
constexpr std::uint8_t MsrCarrierDetect = 0x80;

std::uint16_t Port() {
    return static_cast<std::uint16_t>(DoorInfo.FossilPort);
}

}  // namespace

void FossilInit() {
    if (FossilCall(FossilInitialise, Port()) == FossilSignature) DoorInfo.FossilActive = true;
}

void FossilDeinit() {
    FossilCall(FossilDeinitialise, Port());
}

std::uint8_t FossilReadChar() {
    return static_cast<std::uint8_t>(FossilCall(FossilReceive, Port()) & 0xFF);
}

std::uint8_t ReadRemoteChar() {
    if (DoorInfo.FossilActive) return FossilReadChar();
    if (!PortState.PortOpen || PortState.RxCount == 0) return 0;
    DisableInterrupts();
    const std::uint8_t ch = PortState.RxRing[PortState.RxTail - 1];
    PortState.RxTail = NextSlot(PortState.RxTail, RxRingSize);
    --PortState.RxCount;
    EnableInterrupts();
    return ch;
}

bool CarrierDetected() {
    if (DoorInfo.LocalMode) return true;
    if (DoorInfo.FossilActive) return (FossilCall(FossilStatus, Port()) & FossilCarrier) != 0;
    if (!PortState.PortOpen) return false;
    return (PortIn(PortState.MsrPort) & MsrCarrierDetect) != 0;
}

void PurgeInput() {
    if (DoorInfo.FossilActive) {
        FossilCall(FossilPurgeInput, Port());
        return;
    }
    DisableInterrupts();
    PortState.RxCount = 0;
    PortState.RxHead = 1;
    PortState.RxTail = 1;
    EnableInterrupts();
}

void PurgeOutput() {
    if (DoorInfo.FossilActive) {
        FossilCall(FossilPurgeOutput, Port());
        return;
    }
    DisableInterrupts();
    PortState.TxCount = 0;
    PortState.TxHead = 1;
    PortState.TxTail = 1;
    EnableInterrupts();
}

bool RxEmpty() {
    if (DoorInfo.FossilActive) return true;
    return PortState.RxCount == 0 || !PortState.PortOpen;
}

bool TxHasRoom() {
    if (DoorInfo.FossilActive) return true;
    return PortState.TxCount < TxRingSize || !PortState.PortOpen;
}

void FossilLocalChar(std::uint8_t ch) {
    FossilCall(FossilWriteLocal, 0, ch);
}
