// A listing file of any content and a listing name, shown to a caller who answers the
// pauses from the input (Enter, Q or any key) and may hang up. When every answer is Enter
// and the line stays up, the pauses must come after each sixteen counted lines.
#pragma once

#include "app/listing.h"
#include "fuzz/cases/config_case.h"

namespace fuzzcase {

namespace listing {
inline ShortString<25> FileName;
inline ListingName Name;
inline bool Shown = false;

inline void Body() {
    StartDoor();
    ShowListing(FileName, Name);
    Shown = true;
    DoorExit();
}

// The key of a listing line: the text before its first blank, cut to 14 characters.
inline std::string KeyOf(const std::string& line) {
    const std::size_t blank = line.find(' ');
    return blank == std::string::npos ? std::string() : line.substr(0, blank).substr(0, 14);
}

// Pauses the viewer makes when every pause is answered with Enter.
inline int PausesWithEnter(const std::string& body, const std::string& name) {
    const std::vector<std::string> lines = DosLines(body);
    int pauses = 0;
    int counted = 0;
    bool readAtOnce = false;
    for (std::size_t i = 0; i < lines.size() || readAtOnce; ++i) {
        readAtOnce = false;
        const std::string line = i < lines.size() ? lines[i].substr(0, 79) : std::string();
        if (KeyOf(line) != name) continue;
        if (line.size() >= 16 && line[15] == '!') break;
        if (++counted < 16) continue;
        counted = 0;
        ++pauses;
        readAtOnce = true;
    }
    return pauses;
}
}  // namespace listing

inline Fault ListingCase(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t how = in.Byte();
    const DoorMode mode = ModeFromBits(how);
    const bool nameFromFirstLine = (how & 4) != 0;
    const bool hangUp = (how & 8) != 0;
    const bool fileMissing = (how & 16) != 0;
    std::string name = in.Take(in.Byte() % 16);
    std::vector<std::string> answers;
    for (int n = in.Byte() % 8; n > 0; --n) {
        const std::uint8_t a = in.Byte();
        answers.push_back(
            a % 4 == 0 ? "Q"
                       : (a % 4 == 1 ? std::string(1, static_cast<char>(a)) : std::string("\r")));
    }
    const std::string body = in.Rest();
    if (nameFromFirstLine) {
        const std::vector<std::string> lines = DosLines(body);
        name = lines.empty() ? std::string() : listing::KeyOf(lines[0].substr(0, 79));
    }
    name = name.substr(0, 14);

    listing::Name = ListingName(name);
    listing::FileName = "MERVANO.";
    if (!name.empty()) listing::FileName.Append(std::string(3, name[0]));

    auto m = MachineFor(mode);
    if (!fileMissing) m->AddFile(std::string(listing::FileName.View()), body);
    const bool allEnter = answers.empty() && !hangUp;
    const int pauses = listing::PausesWithEnter(body, name);
    if (allEnter)
        for (int i = 0; i <= pauses; ++i) answers.push_back("\r");
    for (const std::string& answer : answers) {
        if (mode.local) {
            m->ExpectLocal("Press ENTER To Continue").Press(answer);
        } else {
            m->Expect("Press ENTER To Continue").Type(answer);
        }
    }
    if (hangUp && !mode.local) m->DropCarrier();

    listing::Shown = false;
    const int code = m->Run(listing::Body);

    Fault fault;
    // One spell of inactivity at most, after the last answer.
    CheckEnd(fault, *m, code, 700 * sim::Second);
    CheckCursor(fault, m->Screen());
    if (!allEnter) return fault;
    if (!listing::Shown) Note(fault, "ShowListing ended the program");
    const std::string sent = mode.local ? m->ConsoleOutput() : m->LineOutput();
    if (sent.find(" IS Non-existent") != std::string::npos) return fault;
    if (body.find("Press ENTER") != std::string::npos) return fault;  // prompts in the text
    int prompts = 0;
    const std::string pause = "Press ENTER To Continue OR (Q) = QUIT -> ";
    for (std::size_t at = sent.find(pause); at != std::string::npos; at = sent.find(pause, at + 1))
        ++prompts;
    if (prompts != pauses)
        Note(fault,
             std::to_string(prompts) + " pauses where " + std::to_string(pauses) + " were due");
    if (sent.find("Press ENTER To Continue - >") == std::string::npos)
        Note(fault, "the closing prompt is missing");
    return fault;
}

}  // namespace fuzzcase
