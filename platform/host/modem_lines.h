// The modem lines of a serial device: DTR and RTS that the computer drives, DCD (and the
// other status lines) that the modem drives, as the TIOCM_* bits of <termios.h>.
#pragma once

namespace host {

class ModemLines {
  public:
    virtual ~ModemLines() = default;
    // The lines as they stand now; false when the device cannot tell.
    virtual bool Get(int& bits) = 0;
    // Turns the given outputs on (TIOCMBIS) or off (TIOCMBIC).
    virtual void Raise(int bits) = 0;
    virtual void Lower(int bits) = 0;
};

// The lines of a real device, through its ioctls.
class DeviceModemLines : public ModemLines {
  public:
    explicit DeviceModemLines(int fd) : fd_(fd) {}
    bool Get(int& bits) override;
    void Raise(int bits) override;
    void Lower(int bits) override;

  private:
    int fd_;
};

// A serial device is a terminal with modem-control lines: not a pseudo-terminal, and it
// answers TIOCMGET. Board software hands a door such a device when the caller is on a
// modem or a null-modem cable rather than on a network connection.
bool IsSerialDevice(int fd);

// Both descriptors lead to the same device.
bool SameDevice(int a, int b);

}  // namespace host
