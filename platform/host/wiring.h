// What stands on standard input and output when the door starts, and what the host machine
// makes of it. The decision is a pure function of what was found, so that every wiring a
// board, a getty or a sysop's shell can hand over is testable without the device itself.
#pragma once

#include <cstdint>

namespace host {

enum class StreamKind : std::uint8_t {
    Terminal,      // a terminal without modem lines: a console or a pseudo-terminal
    SerialDevice,  // a terminal with modem lines (IsSerialDevice)
    Pipe,
    Socket,
    File,   // a regular file
    Other,  // /dev/null, another character device, a closed descriptor
};

struct StdioFound {
    StreamKind in = StreamKind::Other;
    StreamKind out = StreamKind::Other;
    bool sameDevice = false;  // both descriptors lead to one device
    bool modemGiven = false;  // the caller of RunOnHost supplies the modem lines
};

struct StdioWiring {
    // The local screen is painted on the terminal; otherwise console output leaves on
    // standard output byte for byte, as from a DOS program whose output is redirected.
    bool paintedScreen = false;
    // Keys come from a terminal and are decoded; otherwise one byte is one key.
    bool terminalKeys = false;
    // A serial device stands behind a 16550A at every COM address and the door's own UART
    // driver reaches it; otherwise a FOSSIL driver is resident for every port, with
    // standard input/output as the caller's line.
    bool serialDevice = false;
    // The device's own modem lines are read and driven (serialDevice without modemGiven).
    bool deviceModemLines = false;
};

StdioWiring DecideWiring(const StdioFound& found);

// Looks at the two descriptors.
StreamKind KindOf(int fd);
StdioFound LookAtStdio(int inFd, int outFd, bool modemGiven);
// The bit rate a serial device is set to (the board's speed); 0 when it is not one of the
// rates a PC's UART is set to, or fd is no terminal.
std::uint32_t BitRateOf(int fd);

}  // namespace host
