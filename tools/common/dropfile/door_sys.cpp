#include <string>

#include "tools/common/dropfile/layouts.h"

namespace tools {

long ParseComPort(std::string_view text) {
    std::string port = Upper(Trim(text));
    if (port.rfind("COM", 0) == 0) {
        port.erase(0, 3);
        if (!port.empty() && port.back() == ':') port.pop_back();
    }
    if (port.empty() || port.size() > 3) return -1;
    long value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

CallInfo ReadLongDoorSys(const DropLines& file) {
    file.Require(20);
    CallInfo call;
    const long port = ParseComPort(file.Text(1));
    if (port < 0) {
        throw file.Fault(1, "COM port", "\"" + file.Text(1) + "\" is not like COM1:");
    }
    call.local = port == 0;
    call.baudRate = file.Number(2, "baud rate", 0, 1L << 30);
    call.node = file.Number(4, "node number", 0, 65535);
    call.callerName = file.Text(10);
    call.minutesLeft = file.Number(19, "minutes left", -(1L << 30), 1L << 30);
    const std::string graphics = Upper(file.Text(20));
    if (graphics == "GR" || graphics == "RIP") {
        call.ansi = true;
    } else if (graphics == "NG" || graphics == "7E") {
        call.ansi = false;
    } else {
        throw file.Fault(20, "graphics mode", "\"" + file.Text(20) + "\" is not GR, NG or RIP");
    }
    return call;
}

CallInfo ReadShortDoorSys(const DropLines& file) {
    file.Require(5);
    CallInfo call;
    call.callerName = file.Text(1);
    call.local = file.Number(2, "COM port", 0, 99) == 0;
    call.baudRate = file.Number(3, "baud rate", 0, 1L << 30);
    call.minutesLeft = file.Number(4, "minutes left", -(1L << 30), 1L << 30);
    call.ansi = Upper(file.Text(5)) != "M";
    return call;
}

}  // namespace tools
