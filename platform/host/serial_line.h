// The caller's line on a serial device, reached through the UART model so that the door's
// own driver runs on it: bytes as on standard input/output, the carrier from the device's
// DCD, DTR and RTS onto the device's outputs, and those outputs put back as they were
// found when the door ends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/host/modem_lines.h"
#include "platform/host/stdio_line.h"
#include "platform/machine.h"

namespace host {

class SerialDeviceLine : public Line {
  public:
    SerialDeviceLine(int inFd, int outFd, ModemLines& modem);

    bool Carrier() override;
    bool ByteWaiting() override { return bytes_.ByteWaiting(); }
    std::uint8_t ReadByte() override { return bytes_.ReadByte(); }
    void WriteByte(std::uint8_t ch) override { bytes_.WriteByte(ch); }
    void PurgeInput() override { bytes_.PurgeInput(); }
    void Flush() override { bytes_.Flush(); }
    void SetModemControl(bool dtr, bool rts) override;

    // SIGHUP: the device has gone.
    void HangUp();
    // The call has ended: hung up, the device gone, or DCD found low.
    bool Gone() const { return hungUp_ || bytes_.Gone() || (sampledAt_ >= 0 && !carrier_); }
    int WatchFd() const { return bytes_.WatchFd(); }
    bool InputHeld() const { return bytes_.InputHeld(); }
    void WhileWriteWaits(std::function<void()> serve) { bytes_.WhileWriteWaits(std::move(serve)); }
    void Rearm() { bytes_.Rearm(); }
    // DTR and RTS (TIOCM_* bits) as the device had them when the door started.
    int FoundLines() const { return found_; }
    void RestoreModemControl();

    // The device's modem status is read at most this often; the UART asks at every step.
    static constexpr std::int64_t StatusMs = 5;

  private:
    StdioLine bytes_;
    ModemLines& modem_;
    int found_ = 0;
    int driven_ = 0;  // DTR and RTS as last driven
    bool hungUp_ = false;
    bool carrier_ = false;
    std::int64_t sampledAt_ = -1;
};

// The cable from one COM port's UART to the device. Every COM address has a UART, since
// the door opens whichever port the drop file names; only the port it opens is wired
// through. Until the door takes a port the device stays the sysop's terminal, so no UART
// may read from it.
class ComCable : public Line {
  public:
    ComCable(SerialDeviceLine& device, std::function<void()> taken)
        : device_(device), taken_(std::move(taken)) {}

    // From here on, the first write of the UART's modem-control register is the door
    // opening the port (earlier writes only set the register as the board left it).
    void Arm() { armed_ = true; }
    bool Connected() const { return connected_; }

    bool Carrier() override { return connected_ && device_.Carrier(); }
    bool ByteWaiting() override { return connected_ && device_.ByteWaiting(); }
    std::uint8_t ReadByte() override { return connected_ ? device_.ReadByte() : 0; }
    void WriteByte(std::uint8_t ch) override {
        if (connected_) device_.WriteByte(ch);
    }
    void SetModemControl(bool dtr, bool rts) override;

  private:
    SerialDeviceLine& device_;
    std::function<void()> taken_;
    bool armed_ = false;
    bool connected_ = false;
};

}  // namespace host
