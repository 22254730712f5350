// Every byte is routed by LocalMode, FossilActive and whether the door's own UART driver
// has the port open; the local mirror always follows what is queued for the caller.
#include "console/output.h"

#include "door/door_info.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "serial/fossil_calls.h"
#include "serial/port_ops.h"
#include "serial/port_state.h"
#include "serial/uart_driver.h"

namespace {

struct ColorEntry {
    std::uint8_t Letter;
    const char* Sequence;
};

constexpr ColorEntry ColorTable[] = {
    {'B', "\x1b[0;1;34;40m"}, {'C', "\x1b[0;1;36;40m"}, {'G', "\x1b[0;1;32;40m"},
    {'P', "\x1b[0;1;35;40m"}, {'R', "\x1b[0;1;31;40m"}, {'W', "\x1b[0;1;37;40m"},
    {'Y', "\x1b[0;1;33;40m"},
};

}  // namespace

void LocalChar(std::uint8_t ch) {
    if (DoorInfo.FossilActive)
        FossilLocalChar(ch);
    else
        DosConsoleOut(ch);
}

void FossilSendChar(std::uint8_t ch) {
    // The port index the driver was initialised for; it is PortNumber - 1 for every drop
    // file that names a port, and still the right port when none was read.
    if (!DoorInfo.LocalMode)
        FossilCall(FossilTransmit, static_cast<std::uint16_t>(DoorInfo.FossilPort), ch);
    if (DoorInfo.AnsiMode)
        LocalChar(ch);
    else
        CrtWrite(ch);
}

void SendChar(std::uint8_t ch) {
    if (DoorInfo.FossilActive) {
        FossilSendChar(ch);
    } else if (PortState.PortOpen) {
        QueueTxByte(ch);
        LocalChar(ch);
    }
}

void SendString(const String& text) {
    for (std::size_t i = 0; i < text.Length(); ++i) {
        if (DoorInfo.LocalMode)
            LocalChar(text[i]);
        else
            SendChar(text[i]);
    }
}

void SendLine(const String& text) {
    SendString(text);
    SendString("\x0d\x0a");
}

void SetColor(std::uint8_t letter) {
    if (!DoorInfo.AnsiMode) return;
    for (const ColorEntry& entry : ColorTable)
        if (entry.Letter == letter) SendString(entry.Sequence);
}
