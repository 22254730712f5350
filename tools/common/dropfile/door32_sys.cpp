#include "tools/common/dropfile/layouts.h"

namespace tools {

CallInfo ReadDoor32Sys(const DropLines& file, bool preferAlias) {
    file.Require(11);
    CallInfo call;
    const long commType = file.Number(1, "comm type", 0, 2);
    // -1: a board that cannot pass a socket (ENiGMA's) keeps the caller on standard
    // input/output.
    const long handle = file.Number(2, "comm handle", -1, 1L << 30);
    call.baudRate = file.Number(3, "baud rate", 0, 1L << 30);
    const std::string realName = file.Text(6);
    const std::string alias = file.Text(7);
    file.Number(8, "security level", -(1L << 30), 1L << 30);
    call.minutesLeft = file.Number(9, "minutes left", -(1L << 30), 1L << 30);
    // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 the board's best: every terminal past 0 takes ANSI.
    call.ansi = file.Number(10, "emulation", 0, 4) != 0;
    call.node = file.Number(11, "node number", 0, 65535);

    call.local = commType == 0;
    call.telnet = commType == 2;
    (call.local ? call.localHandle : call.commHandle) = static_cast<int>(handle);
    call.callerName = (preferAlias && !alias.empty()) || realName.empty() ? alias : realName;
    return call;
}

}  // namespace tools
