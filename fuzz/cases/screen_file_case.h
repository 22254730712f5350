// A menu screen of any content, as MENU1.ANS or MENU1.ASC, shown locally or to a FOSSIL
// caller in either AnsiMode. An ANSI screen must reach the caller byte for byte up to its
// first Ctrl-Z, a plain one line by line, each cut to 80 characters.
#pragma once

#include "app/screen_file.h"
#include "fuzz/cases/config_case.h"

namespace fuzzcase {

namespace screenfile {
inline bool Pause = false;
inline bool Shown = false;

inline void Body() {
    StartDoor();
    ShowScreenFile("MENU1", Pause);
    Shown = true;
    DoorExit();
}
}  // namespace screenfile

inline std::string ExpectedScreen(const std::string& body, bool ansi) {
    if (ansi) return body.substr(0, body.find('\x1a'));
    std::string sent;
    for (const std::string& line : DosLines(body)) sent += line.substr(0, 80) + "\r\n";
    return sent;
}

inline Fault ScreenFileCase(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t how = in.Byte();
    const std::string body = in.Rest();
    const DoorMode mode = ModeFromBits(how);
    const bool underOtherName = (how & 4) != 0;  // only the other kind of screen is there
    const bool dropAtStart = (how & 8) != 0;
    screenfile::Pause = (how & 16) != 0;

    auto m = MachineFor(mode);
    const bool ansiName = mode.ansi != underOtherName;
    m->AddFile(ansiName ? "MENU1.ANS" : "MENU1.ASC", body);
    if (mode.local)
        m->Press("\r");
    else if (dropAtStart)
        m->DropCarrier();
    else
        m->Type("\r");

    screenfile::Shown = false;
    const int code = m->Run(screenfile::Body);

    Fault fault;
    CheckEnd(fault, *m, code, 5000);
    CheckCursor(fault, m->Screen());
    if (!screenfile::Shown) Note(fault, "ShowScreenFile ended the program");
    if (mode.local) return fault;

    const std::string sent = m->LineOutput();
    std::string want;
    if (underOtherName) {
        want = std::string("MENU1") + (mode.ansi ? ".ANS" : ".ASC") + " Non-existent\r\n";
    } else {
        want = mode.ansi ? "\x1b[2J\x1b[H\r\n" : "\x0a\x0c\r\n";
        if (!dropAtStart) want += ExpectedScreen(body, mode.ansi);
    }
    if (sent.compare(0, want.size(), want) != 0)
        Note(fault, "the caller did not receive the screen as it is in the file");
    if (!screenfile::Pause && sent.size() != want.size())
        Note(fault, "more than the screen was sent");
    return fault;
}

}  // namespace fuzzcase
