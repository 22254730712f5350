#include "platform/host/key_decoder.h"

namespace host {

namespace {

constexpr std::uint8_t Esc = 0x1B;
// A sequence longer than any key sends is noise; it is dropped.
constexpr std::size_t LongestSequence = 16;

// The first number of a CSI sequence's parameters (before any ';'); 0 when absent.
int FirstParameter(const std::string& sequence) {
    int value = 0;
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        const char c = sequence[i];
        if (c < '0' || c > '9') break;
        if (value < 1000) value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

void KeyDecoder::Plain(std::uint8_t byte) {
    switch (byte) {
        case 0x7F:
        case 0x08:
            keys_.push_back(8);
            break;
        default:
            keys_.push_back(byte);
            break;
    }
}

void KeyDecoder::Extended(std::uint8_t scanCode) {
    keys_.push_back(0);
    keys_.push_back(scanCode);
}

void KeyDecoder::Feed(std::uint8_t byte, std::int64_t nowMs) {
    Expire(nowMs);
    if (!inEscape_) {
        if (byte == Esc) {
            inEscape_ = true;
            escapeAt_ = nowMs;
            sequence_.clear();
        } else {
            Plain(byte);
        }
        return;
    }
    if (sequence_.empty()) {
        if (byte == '[' || byte == 'O') {
            sequence_.push_back(static_cast<char>(byte));
            return;
        }
        // ESC then something else: the ESC key, then that key (Alt sends this way).
        inEscape_ = false;
        keys_.push_back(Esc);
        Feed(byte, nowMs);
        return;
    }
    sequence_.push_back(static_cast<char>(byte));
    const bool ss3 = sequence_[0] == 'O';
    // The Linux console sends F1 to F5 as ESC [ [ A to E.
    const bool linuxFunction = sequence_.size() == 2 && sequence_ == "[[";
    if (linuxFunction) return;
    const bool final = ss3 ? sequence_.size() == 2 : (byte >= 0x40 && byte <= 0x7E);
    if (final) {
        inEscape_ = false;
        Finish(byte);
    } else if (sequence_.size() >= LongestSequence || byte < 0x20) {
        inEscape_ = false;  // not a key sequence
    }
}

void KeyDecoder::Finish(std::uint8_t final) {
    if (sequence_.size() == 3 && sequence_[1] == '[') {
        if (final >= 'A' && final <= 'E') Extended(static_cast<std::uint8_t>(ScanF1 + final - 'A'));
        return;
    }
    switch (final) {
        case 'A':
            return Extended(ScanUp);
        case 'B':
            return Extended(ScanDown);
        case 'C':
            return Extended(ScanRight);
        case 'D':
            return Extended(ScanLeft);
        case 'H':
            return Extended(ScanHome);
        case 'F':
            return Extended(ScanEnd);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return Extended(static_cast<std::uint8_t>(ScanF1 + final - 'P'));
        case 'Z':
            return Extended(ScanShiftTab);
        case 'M':
            // Keypad Enter in application mode.
            if (sequence_[0] == 'O') keys_.push_back(13);
            return;
        case '~':
            return Tilde();
        default:
            return;  // a key the PC keyboard has no counterpart for
    }
}

void KeyDecoder::Tilde() {
    const int n = FirstParameter(sequence_);
    switch (n) {
        case 1:
        case 7:
            return Extended(ScanHome);
        case 2:
            return Extended(ScanInsert);
        case 3:
            return Extended(ScanDelete);
        case 4:
        case 8:
            return Extended(ScanEnd);
        case 5:
            return Extended(ScanPageUp);
        case 6:
            return Extended(ScanPageDown);
        case 23:
            return Extended(ScanF11);
        case 24:
            return Extended(ScanF12);
        default:
            break;
    }
    // F1 to F5 are 11 to 15, F6 to F10 are 17 to 21 (16 is not used).
    if (n >= 11 && n <= 15) return Extended(static_cast<std::uint8_t>(ScanF1 + n - 11));
    if (n >= 17 && n <= 21) return Extended(static_cast<std::uint8_t>(ScanF1 + 5 + n - 17));
}

void KeyDecoder::Expire(std::int64_t nowMs) {
    if (!inEscape_ || nowMs - escapeAt_ < EscapeWaitMs) return;
    // Nothing followed in time: the bytes were typed, not sent as one key.
    inEscape_ = false;
    keys_.push_back(Esc);
    for (char c : sequence_) Plain(static_cast<std::uint8_t>(c));
    sequence_.clear();
}

std::int64_t KeyDecoder::PendingWaitMs(std::int64_t nowMs) const {
    if (!inEscape_) return -1;
    const std::int64_t left = escapeAt_ + EscapeWaitMs - nowMs;
    return left > 0 ? left : 0;
}

std::uint8_t KeyDecoder::ReadKey() {
    if (keys_.empty()) return 0;
    const std::uint8_t k = keys_.front();
    keys_.pop_front();
    return k;
}

}  // namespace host
