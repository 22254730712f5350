// Whole door sessions on the simulated PC for the directory application's tests: a drop
// file, MERVANO.CNF and the sysop's files, a caller on a FOSSIL port or a local run.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "platform/sim/machine.h"
#include "support/program_state.h"
#include "support/test_text.h"

namespace apptest {

using testsupport::Count;
using testsupport::DosText;
using testsupport::Repeat;

// A listing-file line: the key, blanks up to column 15, the marker in column 16, the text.
inline std::string ListingLine(std::string key, char marker, std::string_view text) {
    if (key.size() < 15) key.resize(15, ' ');
    key.push_back(marker);
    key.append(text);
    return key;
}

// The caller's fixed texts, as the door sends them.
inline const std::string IntroPrompt = "             Type (Q)uit or Press ENTER To Continue -> ";
inline const std::string SinglePrompt = "Select Listing Number or Press ENTER to exit -> ";
inline const std::string FirstPrompt =
    "(Q)uit Select Listing Number or Press ENTER to continue -> ";
inline const std::string MiddlePrompt = "Select Listing Number or Press ENTER to continue -> ";
inline const std::string LastPrompt = SinglePrompt;
inline const std::string MiddleLine = "(P)revious page (Q)uit the Listing Number menus\r\n";
inline const std::string LastLine = "(P)revious page (T)op page\r\n";
inline const std::string PausePrompt = "Press ENTER To Continue OR (Q) = QUIT -> ";
inline const std::string EndPrompt = "Press ENTER To Continue - >";
inline const std::string TimeLine = "Time Remaining = 60 Minutes\r\n";
inline const std::string PlainClear = "\x0a\x0c\r\n";
inline const std::string AnsiClear = "\x1b[2J\x1b[H\r\n";

inline std::string Colour(char letter) {
    const char* digit = "";
    switch (letter) {
        case 'B':
            digit = "4";
            break;
        case 'C':
            digit = "6";
            break;
        case 'G':
            digit = "2";
            break;
        case 'P':
            digit = "5";
            break;
        case 'R':
            digit = "1";
            break;
        case 'W':
            digit = "7";
            break;
        case 'Y':
            digit = "3";
            break;
    }
    return std::string("\x1b[0;1;3") + digit + ";40m";
}

enum class Mode { FossilPlain, FossilAnsi, LocalPlain, LocalAnsi };

inline bool IsAnsi(Mode mode) {
    return mode == Mode::FossilAnsi || mode == Mode::LocalAnsi;
}
inline bool IsLocal(Mode mode) {
    return mode == Mode::LocalPlain || mode == Mode::LocalAnsi;
}

// A drop file for a caller with 60 minutes: port 1 for a FOSSIL call, 0 for a local run.
inline std::string DoorSys(Mode mode) {
    return DosText(
        {"JOHN CALLER", IsLocal(mode) ? "0" : "1", "2400", "60", IsAnsi(mode) ? "GR" : "M", "1"});
}

inline std::string Config(int listings, int pages, std::initializer_list<std::string_view> names) {
    std::string text = DosText({std::to_string(listings), std::to_string(pages)});
    for (std::string_view name : names) text.append(name).append("\r\n");
    return text;
}

// One session of the door; the script is added with m's Expect, Type ... before Run.
struct Session {
    explicit Session(Mode mode) : kind(mode) {
        ResetProgramState();
        m.AddFile("DOOR.SYS", DoorSys(mode));
        if (!IsLocal(mode)) m.AttachFossilCaller(0);
    }

    // A caller's answer: typed on the line, or pressed at the local keyboard.
    Session& Answer(const std::string& keys) {
        if (IsLocal(kind))
            m.Press(keys);
        else
            m.Type(keys);
        return *this;
    }
    Session& Expect(const std::string& text) {
        if (IsLocal(kind))
            m.ExpectLocal(text);
        else
            m.Expect(text);
        return *this;
    }
    // Past the introduction into the menus.
    Session& Enter() { return Expect(IntroPrompt).Answer("\r"); }

    int Run() { return m.Run(MervanoMain); }
    // What the caller received, or the local console stream in a local run.
    std::string Output() const { return IsLocal(kind) ? m.ConsoleOutput() : m.LineOutput(0); }

    sim::SimMachine m;
    Mode kind;
};

}  // namespace apptest
