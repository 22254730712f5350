// A drop file of any content: DOOR.SYS, or DORINFO.DEF when the first byte says so, read
// at any time of day. The door record that comes out must hold together, and every end,
// a fatal one included, must pass through the door exit.
#pragma once

#include "fuzz/cases/case_support.h"

namespace fuzzcase {

namespace dropfile {
inline bool ReadDone = false;
inline DoorRecord AfterRead;

inline void Body() {
    InstallDoorExit();
    ReadDoorSys();
    ReadDone = true;
    AfterRead = DoorInfo;
    Halt(0);
}
}  // namespace dropfile

inline Fault DropFileCase(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t how = in.Byte();
    const int hour = in.Byte() % 24;
    const int minute = in.Byte() % 60;
    const std::string body = in.Rest();
    const bool dorinfo = (how & 1) != 0;

    auto m = FreshMachine();
    m->SetTime(hour, minute, 0);
    if ((how & 4) == 0) m->AddFile(dorinfo ? "DORINFO.DEF" : "DOOR.SYS", body);
    // A FOSSIL driver for some of the ports, so that the mode decision meets both answers.
    for (int port = 0; port < 4; ++port)
        if ((how >> (4 + port) & 1) != 0) m->AttachFossilCaller(port);
    if ((how & 2) != 0) m->FailReadsAfter(dorinfo ? "DORINFO.DEF" : "DOOR.SYS", body.size() / 2);

    dropfile::ReadDone = false;
    const int code = m->Run(dropfile::Body);

    Fault fault;
    CheckEnd(fault, *m, code, 1000);
    if (!m->LineOutput().empty()) Note(fault, "bytes were sent to the caller");
    if (!dropfile::ReadDone) return fault;  // a fatal end, which CheckEnd has judged

    const DoorRecord& d = dropfile::AfterRead;
    if (!d.HotKeys) Note(fault, "HotKeys off");
    if (d.StartHour != hour) Note(fault, "StartHour " + std::to_string(d.StartHour));
    if (d.StartMinuteOfDay != hour * 60 + minute)
        Note(fault, "StartMinuteOfDay " + std::to_string(d.StartMinuteOfDay));
    // A sum beyond 16 bits is a limit of weeks; the door may hold it as it sees fit, as
    // long as the time then runs past midnight.
    const int end = d.StartMinuteOfDay + d.TimeLimit;
    if (end <= 32767 ? d.EndMinuteOfDay != end : d.EndMinuteOfDay < 1440)
        Note(fault, "EndMinuteOfDay " + std::to_string(d.EndMinuteOfDay));
    if (d.CrossesMidnight != (d.EndMinuteOfDay >= 1440)) Note(fault, "CrossesMidnight wrong");
    if (d.MinutesLeft != d.TimeLimit) Note(fault, "MinutesLeft differs from TimeLimit");
    if (d.FossilActive && d.LocalMode) Note(fault, "FOSSIL and local mode at once");
    if (d.FossilActive &&
        (d.FossilPort < 0 || d.FossilPort > 3 || !m->Raw().fossil[d.FossilPort].attached))
        Note(fault, "FossilActive without a driver for port " + std::to_string(d.FossilPort));
    const bool groupRead = !body.empty() && static_cast<std::uint8_t>(body[0]) != 0x1A &&
                           (how & 2) == 0 && (how & 4) == 0;
    if (groupRead) {
        if (d.TimeLimit < 5) Note(fault, "TimeLimit below 5");
        if (d.FossilPort != d.PortNumber - 1) Note(fault, "FossilPort is not PortNumber - 1");
        if (d.LocalMode != (d.PortNumber == 0)) Note(fault, "LocalMode disagrees with the port");
        if (dorinfo && (d.PortNumber < 0 || d.PortNumber > 9))
            Note(fault, "a DORINFO port beyond one digit");
    }
    return fault;
}

}  // namespace fuzzcase
