// A resident FOSSIL driver over the machine's lines. It answers only for a port index
// that has a line attached; on any other port interrupt 14h is the BIOS serial service,
// which knows none of these functions and leaves AX as it found it.
#include "platform/fossil.h"

#include "platform/machine.h"

namespace {

Line* PortLine(std::uint16_t dx) {
    if (dx >= 4) return nullptr;
    return TheMachine().fossil[dx].attached;
}

std::uint16_t Status(Line& line) {
    // Neither a poll nor activity: the carrier is asked between the lines of a listing
    // scan as well as while waiting for a key, and only the key wait may let time pass.
    std::uint16_t status = 0;
    if (StatusFromShortcut(line.shortcut, status)) return status;
    const bool data = line.ByteWaiting();
    const std::uint8_t ah = FossilStatusTxEmpty | (data ? FossilStatusDataReady : 0);
    const std::uint8_t al = FossilStatusAlwaysSet | (line.Carrier() ? FossilStatusCarrier : 0);
    return static_cast<std::uint16_t>(ah << 8 | al);
}

// Function 02h waits for a character; a line without carrier will never bring one.
std::uint8_t Receive(Line& line) {
    for (;;) {
        MachineEnter();
        if (line.ByteWaiting()) {
            MachineActivity();
            return line.ReadByte();
        }
        if (!line.Carrier()) return 0;
        MachineIdlePoll();
    }
}

void WriteLocal(std::uint8_t ch) {
    Machine& m = TheMachine();
    MachineActivity();
    m.screen.AnsiOut(ch);
    if (m.console != nullptr) m.console->ConsoleByte(ConsoleChannel::FossilLocal, ch);
}

std::uint16_t Driver(std::uint16_t ax, std::uint16_t dx) {
    Machine& m = TheMachine();
    const auto function = static_cast<std::uint8_t>(ax >> 8);
    const auto al = static_cast<std::uint8_t>(ax & 0xFF);
    if (function == FossilWriteLocal) {
        // Function 13h takes no port: it answers whenever any port has a driver.
        for (const FossilPortState& port : m.fossil) {
            if (port.attached != nullptr) {
                WriteLocal(al);
                return ax;
            }
        }
        return ax;
    }
    Line* line = PortLine(dx);
    if (line == nullptr) {
        if (function == FossilInitialise && m.hooks != nullptr)
            m.hooks->PortUnanswered(static_cast<std::int16_t>(dx));
        return ax;
    }
    switch (function) {
        case FossilTransmit:
            MachineActivity();
            if (!TransmitToShortcut(line->shortcut, al)) line->WriteByte(al);
            return static_cast<std::uint16_t>(FossilStatusTxEmpty << 8 | al);
        case FossilReceive:
            return Receive(*line);
        case FossilStatus:
            return Status(*line);
        case FossilInitialise:
            m.fossil[dx].initialised = true;
            line->SetModemControl(true, true);
            if (m.hooks != nullptr) m.hooks->PortTaken(dx);
            return FossilSignature;
        case FossilDeinitialise:
            m.fossil[dx].initialised = false;
            line->Flush();
            return ax;
        case FossilPurgeOutput:
            return ax;
        case FossilPurgeInput:
            line->PurgeInput();
            return ax;
        default:
            return ax;
    }
}

}  // namespace

std::uint16_t Int14Call(std::uint16_t ax, std::uint16_t dx) {
    MachineEnter();
    const std::uint16_t result = Driver(ax, dx);
    if (FossilTrace* trace = TheMachine().trace) trace->Call(ax, dx, result);
    return result;
}
