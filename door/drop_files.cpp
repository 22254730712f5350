// DOOR.SYS (six-line groups) and DORINFO.DEF (thirteen-line groups). A longer file is read
// group after group, each group setting the same fields again, so the last one stands.
#include "door/drop_files.h"

#include "door/door_info.h"
#include "door/text_to_number.h"
#include "door/time_limit.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "serial/port_ops.h"
#include "serial/uart_driver.h"

namespace {

TextFile DropFile;

// A number that must fit a signed 16-bit field; anything wider is a fatal range error.
std::int16_t SignedField(std::int32_t value) {
    if (value < -32768 || value > 32767) RunError(ErrorRangeCheck);
    return static_cast<std::int16_t>(value);
}

std::uint16_t UnsignedField(std::int32_t value) {
    if (value < 0 || value > 65535) RunError(ErrorRangeCheck);
    return static_cast<std::uint16_t>(value);
}

template <std::size_t N>
ShortString<N> ReadText() {
    ShortString<N> text;
    TextReadLine(DropFile, text);
    return text;
}

std::int32_t ReadNumber() {
    return TextToNumber(ReadText<DropNumberWidth>());
}

void SetPort(std::int16_t port) {
    DoorInfo.PortNumber = port;
    DoorInfo.FossilPort = static_cast<std::int16_t>(port - 1);
    DoorInfo.LocalMode = port == 0;
}

void SetTimeLimit(std::int16_t minutes) {
    DoorInfo.TimeLimit = minutes < 5 ? std::int16_t{5} : minutes;
    DoorInfo.MinutesLeft = DoorInfo.TimeLimit;
}

void ReadDoorSysGroup() {
    DoorInfo.CallerName = ReadText<30>();
    SetPort(SignedField(ReadNumber()));
    DoorInfo.BaudRate = UnsignedField(ReadNumber());
    SetTimeLimit(SignedField(ReadNumber()));
    if (ReadText<5>() == "M") DoorInfo.AnsiMode = false;
    ReadText<5>();
}

// "COM2" names port 2: the fourth character alone, when it is a digit.
std::int16_t PortFromComText(const ShortString<5>& text) {
    if (text.Length() < 4 || text[3] < '0' || text[3] > '9') return 0;
    return static_cast<std::int16_t>(text[3] - '0');
}

// "19200 BAUD,N,8,1": the text before the first blank, at most five characters.
std::uint16_t BaudFromSpeedText(const ShortString<80>& text) {
    std::size_t blank = 0;
    while (blank < text.Length() && text[blank] != ' ') ++blank;
    if (blank == text.Length() || blank == 0) return 0;
    ShortString<5> speed;
    speed.Assign(text.data, blank);
    return UnsignedField(TextToNumber(speed));
}

void ReadDorinfoGroup() {
    ReadText<80>();  // board name
    ReadText<30>();  // sysop's first name
    ReadText<30>();  // sysop's last name
    SetPort(PortFromComText(ReadText<5>()));
    DoorInfo.BaudRate = BaudFromSpeedText(ReadText<80>());
    ReadText<5>();  // network type
    const ShortString<30> firstName = ReadText<30>();
    const ShortString<30> lastName = ReadText<30>();
    DoorInfo.CallerName = firstName + " " + lastName;
    ReadText<80>();  // caller's location
    if (ReadText<5>() == "1") DoorInfo.AnsiMode = false;
    SignedField(TextReadNumberToken(DropFile));  // security level: checked, not used
    SetTimeLimit(SignedField(ReadNumber()));
    ReadText<5>();  // FOSSIL flag: the driver itself is asked instead
}

void EnterLocalMode() {
    DoorInfo.LocalMode = true;
    ClosePort();
    FossilDeinit();
}

void CommonTail() {
    DoorInfo.CrossesMidnight = false;
    const DosTime now = DosGetTime();
    DoorInfo.StartHour = static_cast<std::uint16_t>(now.hour);
    DoorInfo.StartMinuteOfDay = static_cast<std::int16_t>(now.hour * 60 + now.minute);
    // A limit so long that the end minute would not fit 16 bits ends at the largest minute
    // that does (some 22 days on), rather than wrapping round to an end long past.
    const std::int32_t end = DoorInfo.StartMinuteOfDay + DoorInfo.TimeLimit;
    DoorInfo.EndMinuteOfDay = static_cast<std::int16_t>(end > 32767 ? 32767 : end);
    if (DoorInfo.EndMinuteOfDay >= 1440) DoorInfo.CrossesMidnight = true;
    StartTimeCount();
    if (DoorInfo.LocalMode)
        EnterLocalMode();
    else
        FossilInit();
}

void ReadDorinfo() {
    // An open that fails leaves the file closed, and the first end test is then fatal.
    TextOpen(DropFile, DorinfoFileName);
    while (!TextEof(DropFile)) ReadDorinfoGroup();
    TextClose(DropFile);
    CommonTail();
}

}  // namespace

void ReadDoorSys() {
    DoorInfo.HotKeys = true;
    CrtSetDirectVideo(false);
    DoorInfo.FossilActive = false;
    DoorInfo.AnsiMode = true;
    if (!TextOpen(DropFile, DoorSysFileName)) {
        ReadDorinfo();
        return;
    }
    while (!TextEof(DropFile)) ReadDoorSysGroup();
    TextClose(DropFile);
    CommonTail();
}
