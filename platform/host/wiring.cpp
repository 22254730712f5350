#include "platform/host/wiring.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/modem_lines.h"

namespace host {

namespace {

bool IsTerminal(StreamKind kind) {
    return kind == StreamKind::Terminal || kind == StreamKind::SerialDevice;
}

}  // namespace

StdioWiring DecideWiring(const StdioFound& found) {
    StdioWiring wiring;
    wiring.terminalKeys = IsTerminal(found.in);
    wiring.paintedScreen = IsTerminal(found.in) && IsTerminal(found.out);
    // A device on one side only, or two devices, is no caller's line: the terminal stays
    // the sysop's and FOSSIL serves the line.
    wiring.deviceModemLines =
        !found.modemGiven && found.in == StreamKind::SerialDevice && found.sameDevice;
    wiring.serialDevice = found.modemGiven || wiring.deviceModemLines;
    return wiring;
}

StreamKind KindOf(int fd) {
    if (::isatty(fd) != 0)
        return IsSerialDevice(fd) ? StreamKind::SerialDevice : StreamKind::Terminal;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return StreamKind::Other;
    if (S_ISFIFO(st.st_mode)) return StreamKind::Pipe;
    if (S_ISSOCK(st.st_mode)) return StreamKind::Socket;
    if (S_ISREG(st.st_mode)) return StreamKind::File;
    return StreamKind::Other;
}

StdioFound LookAtStdio(int inFd, int outFd, bool modemGiven) {
    StdioFound found;
    found.in = KindOf(inFd);
    found.out = KindOf(outFd);
    found.sameDevice = SameDevice(inFd, outFd);
    found.modemGiven = modemGiven;
    return found;
}

std::uint32_t BitRateOf(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return 0;
    static constexpr struct {
        speed_t code;
        std::uint32_t rate;
    } Rates[] = {{B300, 300},     {B1200, 1200},   {B2400, 2400},   {B4800, 4800},    {B9600, 9600},
                 {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    for (const auto& r : Rates)
        if (::cfgetospeed(&t) == r.code) return r.rate;
    return 0;
}

}  // namespace host
