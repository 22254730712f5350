// Keys from the caller or the sysop's keyboard, reduced to 7 bits, with the inactivity
// limits of each path and Enter for a lost carrier.
#include "console/key_input.h"

#include "console/output.h"
#include "door/door_exit.h"
#include "door/door_info.h"
#include "door/time_limit.h"
#include "platform/crt.h"
#include "serial/fossil_calls.h"
#include "serial/port_ops.h"

namespace {

constexpr std::int32_t FossilIdleSeconds = 600;
constexpr int WaitPolls = 1000;
constexpr unsigned PollDelayMs = 2;
constexpr int UartEmptyWaits = 90;
constexpr std::uint8_t Backspace = 8;
constexpr std::uint8_t Enter = 13;
constexpr std::uint8_t Delete = 127;
constexpr std::uint16_t StatusDataReady = 0x0100;  // AH bit 0

std::uint8_t Mask(std::uint8_t key) {
    return key == Backspace ? key : key & 0x7F;
}

// Kept on purpose: on the door's own driver, and locally, only 1, 2, 4 to 122 and 127 are
// keys. Otherwise a caller's Ctrl-C or { | } ~ would echo and go into answers, where the
// door has always let them pass unseen.
bool UartPathAccepts(std::uint8_t key) {
    return key == 1 || key == 2 || (key >= 4 && key <= 122) || key == Delete;
}

void Echo(std::uint8_t key, bool fossil) {
    if (fossil)
        FossilSendChar(key);
    else
        SendString(String(std::string_view(reinterpret_cast<const char*>(&key), 1)));
    if (key == Backspace) SendString(" \x08");
}

}  // namespace

bool InputWaiting() {
    if (DoorInfo.FossilActive) {
        const std::uint16_t status =
            FossilCall(FossilStatus, static_cast<std::uint16_t>(DoorInfo.FossilPort));
        return !DoorInfo.LocalMode && (status & StatusDataReady) != 0;
    }
    return !RxEmpty() || CrtKeyPressed();
}

std::uint8_t ReadRemoteIfWaiting() {
    return InputWaiting() ? ReadRemoteChar() : 0;
}

bool WaitForInput() {
    for (int i = 0; i < WaitPolls; ++i) {
        if (InputWaiting()) break;
        CrtDelay(PollDelayMs);
    }
    return InputWaiting() && CarrierDetected();
}

std::uint8_t FossilGetKey(bool echo) {
    std::uint8_t key = 0;
    std::int32_t lastActivity = SecondsSinceMidnight();
    while (key == 0) {
        if (CrtKeyPressed()) {
            key = CrtReadKey();
            lastActivity = SecondsSinceMidnight();
        } else if (InputWaiting()) {
            key = FossilReadChar();
            lastActivity = SecondsSinceMidnight();
        }
        if (ElapsedSeconds(lastActivity, SecondsSinceMidnight()) > FossilIdleSeconds) DoorExit();
        if (!CarrierDetected()) key = Enter;
        key = Mask(key);
    }
    if (key == Delete) key = Backspace;
    if (echo) Echo(key, true);
    return key;
}

std::uint8_t UartGetKey(bool echo) {
    std::uint8_t key = 0;
    int emptyWaits = 0;
    for (;;) {
        if (WaitForInput())
            key = CrtKeyPressed() ? CrtReadKey() : ReadRemoteIfWaiting();
        else
            ++emptyWaits;
        if (emptyWaits > UartEmptyWaits) DoorExit();
        if (!CarrierDetected()) key = Enter;
        key = Mask(key);
        if (UartPathAccepts(key) || !CarrierDetected()) break;
    }
    if (key == Delete) key = Backspace;
    if (echo) Echo(key, false);
    return key;
}
