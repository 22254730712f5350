// Whole sessions of the door over the sample directory: a caller (FOSSIL) or the sysop
// (local) sends bursts of keys with pauses between them and may hang up. Every session
// must end through the door exit with the port handed back, within the virtual time its
// script and one spell of inactivity allow.
#pragma once

#include <vector>

#include "app/config.h"
#include "app/driver.h"
#include "fuzz/cases/case_support.h"
#include "fuzz/cases/sample_directory.h"
#include "platform/cpu.h"
#include "platform/dos.h"

namespace fuzzcase {

// The handler the board software had on the door's vector.
inline void BoardHandler() {}

struct SessionEvent {
    enum Kind { Keys, Wait, HangUp } kind;
    std::string keys;
    std::int64_t ms = 0;
};

struct SessionPlan {
    DoorMode mode;
    bool dorinfo = false;   // the drop file is a DORINFO.DEF
    bool noDriver = false;  // the drop file names a port that nothing answers on
    bool uart = false;      // no FOSSIL driver: the caller is on COM1's UART
    int hour = 12;
    int minute = 0;
    int minutes = 60;  // the time limit in the drop file
    std::vector<SessionEvent> events;
};

inline std::string DorinfoFor(const SessionPlan& plan) {
    std::string s = "FUZZ BOARD\r\nSYS\r\nOP\r\n";
    s += plan.mode.local ? "COM0\r\n" : (plan.noDriver ? "COM3\r\n" : "COM1\r\n");
    s += "2400 BAUD,N,8,1\r\n0\r\nFUZZ\r\nCALLER\r\nTOWN\r\n";
    s += plan.mode.ansi ? "2\r\n" : "1\r\n";
    s += "10\r\n" + std::to_string(plan.minutes) + "\r\n-1\r\n";
    return s;
}

inline std::string DoorSysForPlan(const SessionPlan& plan) {
    std::string s = DoorSysFor(plan.mode, plan.minutes);
    if (plan.noDriver) s.replace(s.find("\r\n1\r\n"), 5, "\r\n3\r\n");
    return s;
}

// Header bytes: mode, hour, minute, limit; then each byte a key, except F0h to FEh (a
// pause of 10 ms doubled by the low four bits) and FFh (the caller hangs up).
inline SessionPlan PlanFromBytes(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    SessionPlan plan;
    const std::uint8_t how = in.Byte();
    plan.mode = ModeFromBits(how);
    plan.dorinfo = (how & 4) != 0;
    plan.noDriver = !plan.mode.local && (how & 0x18) == 0x18;
    plan.uart = !plan.mode.local && !plan.noDriver && (how & 0x18) == 0x10;
    plan.hour = in.Byte() % 24;
    plan.minute = in.Byte() % 60;
    plan.minutes = in.Byte();
    while (!in.Empty()) {
        const std::uint8_t b = in.Byte();
        if (b == 0xFF) {
            plan.events.push_back({SessionEvent::HangUp, {}, 0});
            break;
        }
        if (b >= 0xF0) {
            plan.events.push_back({SessionEvent::Wait, {}, std::int64_t{10} << (b & 0x0F)});
        } else if (!plan.events.empty() && plan.events.back().kind == SessionEvent::Keys) {
            plan.events.back().keys.push_back(static_cast<char>(b));
        } else {
            plan.events.push_back({SessionEvent::Keys, std::string(1, static_cast<char>(b)), 0});
        }
    }
    return plan;
}

inline bool IsDropFileName(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name == "DOOR.SYS" || name == "DORINFO.DEF";
}

// The longest a session may run: its script, then the line dropped (or, locally, one
// spell of inactivity), and each menu page passed once more with its missing-file wait.
inline std::int64_t SessionBound(const SessionPlan& plan, int menuPages) {
    std::int64_t script = 0;
    for (const SessionEvent& e : plan.events) script += e.ms;
    return script + 600 * sim::Second + (menuPages + 2) * 4 * sim::Second + sim::Minute;
}

// The last session's virtual time and what its caller saw, for the soak's summary.
inline std::int64_t LastSessionMs = 0;
inline std::string LastSessionOutput;

inline Fault RunSession(const SessionPlan& plan) {
    auto m = FreshMachine();
    m->SetTime(plan.hour, plan.minute, 0);
    // The session's own drop file stands in for any the samples bring.
    for (const auto& [name, bytes] : SampleDirectory())
        if (!IsDropFileName(name)) m->AddFile(name, bytes);
    if (plan.dorinfo)
        m->AddFile("DORINFO.DEF", DorinfoFor(plan));
    else
        m->AddFile("DOOR.SYS", DoorSysForPlan(plan));
    // What the board left on COM1 before the door: its handler and the mask as the BIOS set it.
    const InterruptHandler boardHandler = BoardHandler;
    std::uint8_t boardMask = 0;
    if (plan.uart) {
        m->AttachUartCaller(1, UartKind::Ns16550A);
        DosSetVector(0x0C, boardHandler);
        boardMask = PortIn(0x21);
    } else if (!plan.mode.local) {
        m->AttachFossilCaller(0);
    }

    bool hungUp = false;
    for (const SessionEvent& e : plan.events) {
        switch (e.kind) {
            case SessionEvent::Keys:
                if (plan.mode.local)
                    m->Press(e.keys);
                else
                    m->Type(e.keys);
                break;
            case SessionEvent::Wait:
                m->Pause(e.ms);
                break;
            case SessionEvent::HangUp:
                hungUp = true;
                break;
        }
        if (hungUp) break;
    }
    if (!plan.mode.local) m->DropCarrier();

    const int code = m->Run(MervanoMain);
    LastSessionMs = m->ElapsedSinceStart();
    LastSessionOutput = plan.mode.local ? m->ConsoleOutput() : m->LineOutput();
    Fault fault;
    CheckEnd(fault, *m, code, SessionBound(plan, MenuPageCount));
    CheckCursor(fault, m->Screen());
    if (plan.noDriver && !m->LineOutput().empty())
        Note(fault, "bytes went to a line that no driver serves");
    if (plan.uart) {
        if (DosGetVector(0x0C) != boardHandler) Note(fault, "COM1's vector was not put back");
        if ((PortIn(0x21) & 0x10) != (boardMask & 0x10)) Note(fault, "IRQ 4's mask bit changed");
    }
    return fault;
}

inline Fault SessionCase(const std::uint8_t* data, std::size_t size) {
    return RunSession(PlanFromBytes(data, size));
}

}  // namespace fuzzcase
