#include "tools/common/nodes/door_sys_writer.h"

#include <algorithm>

#include "tools/common/dropfile/lines.h"

namespace tools {
namespace {

constexpr std::size_t NameWidth = 30;
// The door reads speed and minutes as five characters into 16-bit fields.
constexpr long MaxBaud = 65535;
// Well inside the door's 16-bit minute-of-day arithmetic.
constexpr long MaxMinutes = 9999;

// A control byte in the name would end the line (CR) or the file (Ctrl-Z) for the door.
std::string DoorName(const std::string& name) {
    std::string clean;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7f') clean.push_back(c);
    }
    clean = Trim(clean);
    if (clean.size() > NameWidth) clean.resize(NameWidth);
    return clean;
}

}  // namespace

std::string FormatDoorSys(const CallInfo& call) {
    const std::string lines[] = {
        DoorName(call.callerName),
        call.local ? "0" : "1",
        std::to_string(std::clamp(call.baudRate, 0L, MaxBaud)),
        std::to_string(std::clamp(call.minutesLeft, 0L, MaxMinutes)),
        call.ansi ? "GR" : "M",
        std::to_string(call.node),
    };
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

void WriteDoorSys(NodeDirectory& node, const CallInfo& call) {
    node.WriteFile("DOOR.SYS", FormatDoorSys(call));
}

}  // namespace tools
