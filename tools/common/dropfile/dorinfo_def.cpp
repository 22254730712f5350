#include "tools/common/dropfile/layouts.h"

namespace tools {

CallInfo ReadDorinfoDef(const DropLines& file, long node) {
    file.Require(12);
    CallInfo call;
    call.node = node;
    const long port = ParseComPort(file.Text(4));
    if (port < 0) {
        throw file.Fault(4, "COM port", "\"" + file.Text(4) + "\" is not like COM1");
    }
    call.local = port == 0;
    // "2400 BAUD,N,8,1": the speed is the first word.
    const std::string speed = file.Text(5);
    call.baudRate = file.NumberIn(5, speed.substr(0, speed.find(' ')), "baud rate", 0, 1L << 30);
    const std::string first = file.Text(7);
    const std::string last = file.Text(8);
    call.callerName = last.empty() || last == "NLN" ? first : first + " " + last;
    // 0 ASCII; 1 ANSI, 2 AVATAR, 3 ANSI and AVATAR; some boards write -1 for ANSI.
    call.ansi = file.Number(10, "graphics", -1, 3) != 0;
    file.Number(11, "security level", -(1L << 30), 1L << 30);
    call.minutesLeft = file.Number(12, "minutes left", -(1L << 30), 1L << 30);
    return call;
}

}  // namespace tools
