#include "platform/host/serial_line.h"

#include <sys/ioctl.h>

#include "platform/host/clock.h"

namespace host {

SerialDeviceLine::SerialDeviceLine(int inFd, int outFd, ModemLines& modem)
    : bytes_(inFd, outFd), modem_(modem) {
    int bits = 0;
    if (modem_.Get(bits)) found_ = bits & (TIOCM_DTR | TIOCM_RTS);
    driven_ = found_;
}

bool SerialDeviceLine::Carrier() {
    if (hungUp_) return false;
    const std::int64_t now = MonotonicMs();
    if (sampledAt_ < 0 || now - sampledAt_ >= StatusMs) {
        int bits = 0;
        // A device that no longer answers has gone with its carrier.
        carrier_ = modem_.Get(bits) && (bits & TIOCM_CD) != 0;
        sampledAt_ = now;
    }
    return carrier_ && bytes_.Carrier();
}

void SerialDeviceLine::SetModemControl(bool dtr, bool rts) {
    const int wanted = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    const int on = wanted & ~driven_;
    const int off = driven_ & ~wanted;
    if (on != 0) modem_.Raise(on);
    if (off != 0) modem_.Lower(off);
    driven_ = wanted;
}

void SerialDeviceLine::HangUp() {
    hungUp_ = true;
    bytes_.HangUp();
}

void SerialDeviceLine::RestoreModemControl() {
    // Whatever the door did, the board gets its line back as it handed it over.
    const int all = TIOCM_DTR | TIOCM_RTS;
    if ((found_ & all) != 0) modem_.Raise(found_ & all);
    if ((~found_ & all) != 0) modem_.Lower(~found_ & all);
    driven_ = found_;
}

void ComCable::SetModemControl(bool dtr, bool rts) {
    if (!connected_) {
        if (!armed_) return;
        connected_ = true;
        if (taken_) taken_();
    }
    device_.SetModemControl(dtr, rts);
}

}  // namespace host
