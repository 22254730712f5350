#include "platform/host/modem_lines.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace host {

namespace {

// Linux's pseudo-terminal slaves: the Unix 98 ones (majors 136 to 143) and the old BSD
// ones (major 3).
bool IsPseudoTerminal(const struct stat& st) {
    const unsigned int major = ::major(st.st_rdev);
    return (major >= 136 && major <= 143) || major == 3;
}

}  // namespace

bool DeviceModemLines::Get(int& bits) {
    return ::ioctl(fd_, TIOCMGET, &bits) == 0;
}

void DeviceModemLines::Raise(int bits) {
    ::ioctl(fd_, TIOCMBIS, &bits);
}

void DeviceModemLines::Lower(int bits) {
    ::ioctl(fd_, TIOCMBIC, &bits);
}

bool IsSerialDevice(int fd) {
    if (::isatty(fd) == 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || IsPseudoTerminal(st)) return false;
    int bits = 0;
    return ::ioctl(fd, TIOCMGET, &bits) == 0;
}

bool SameDevice(int a, int b) {
    struct stat sa {
    }, sb{};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
    return sa.st_rdev == sb.st_rdev && sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
}

}  // namespace host
