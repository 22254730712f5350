// Turns the bytes a terminal sends for keys into what a PC keyboard gives: plain bytes as
// they are, an extended key as 0 followed by its scan code. A lone ESC is told from the
// start of a sequence by a short wait.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace host {

class KeyDecoder {
  public:
    // How long an ESC waits for the rest of a sequence before it counts as the ESC key.
    static constexpr std::int64_t EscapeWaitMs = 40;

    void Feed(std::uint8_t byte, std::int64_t nowMs);
    // Lets a pending ESC (or a sequence cut short) through once its wait is over.
    void Expire(std::int64_t nowMs);
    // Milliseconds until Expire has something to do; -1 when nothing is pending.
    std::int64_t PendingWaitMs(std::int64_t nowMs) const;

    bool KeyWaiting() const { return !keys_.empty(); }
    std::uint8_t ReadKey();

  private:
    void Plain(std::uint8_t byte);
    void Extended(std::uint8_t scanCode);
    void Finish(std::uint8_t final);
    void Tilde();

    std::deque<std::uint8_t> keys_;
    std::string sequence_;  // bytes after ESC, while a sequence is being read
    bool inEscape_ = false;
    std::int64_t escapeAt_ = 0;
};

// PC scan codes of the extended keys.
enum ScanCode : std::uint8_t {
    ScanF1 = 0x3B,
    ScanF10 = 0x44,
    ScanHome = 0x47,
    ScanUp = 0x48,
    ScanPageUp = 0x49,
    ScanLeft = 0x4B,
    ScanRight = 0x4D,
    ScanEnd = 0x4F,
    ScanDown = 0x50,
    ScanPageDown = 0x51,
    ScanInsert = 0x52,
    ScanDelete = 0x53,
    ScanShiftTab = 0x0F,
    ScanF11 = 0x85,
    ScanF12 = 0x86,
};

}  // namespace host
