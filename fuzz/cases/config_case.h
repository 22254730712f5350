// MERVANO.CNF of any content. The counts and the table must be what the DOS text lines
// say: the first 3 characters of lines 1 and 2 as numbers, the first 14 of each further
// line as the names of entries 1 to 255, and nothing beyond.
#pragma once

#include <vector>

#include "app/config.h"
#include "door/text_to_number.h"
#include "fuzz/cases/case_support.h"

namespace fuzzcase {

// The lines of a DOS text file: CR ends a line, an LF right after it belongs to the end,
// Ctrl-Z or the physical end ends the file.
inline std::vector<std::string> DosLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    auto atEnd = [&] { return pos >= bytes.size() || bytes[pos] == '\x1a'; };
    while (!atEnd()) {
        std::string line;
        while (!atEnd() && bytes[pos] != '\r') line.push_back(bytes[pos++]);
        if (!atEnd()) {
            ++pos;
            if (!atEnd() && bytes[pos] == '\n') ++pos;
        }
        lines.push_back(line);
    }
    return lines;
}

namespace config {
inline bool Loaded = false;

inline void Body() {
    InstallDoorExit();
    DoorInfo.LocalMode = true;
    LoadConfig();
    Loaded = true;
    DoorExit();
}
}  // namespace config

inline Fault ConfigCase(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t how = in.Byte();
    const std::string body = in.Rest();
    auto m = FreshMachine();
    const bool present = (how & 1) == 0;
    if (present) m->AddFile("MERVANO.CNF", body);

    config::Loaded = false;
    const int code = m->Run(config::Body);

    Fault fault;
    CheckEnd(fault, *m, code, 1000);
    if (!present) {
        if (config::Loaded) Note(fault, "LoadConfig returned without its file");
        if (m->ConsoleOutput() != "MERVANO.CNF IS MISSING!")
            Note(fault, "the missing-file message differs: " + m->ConsoleOutput());
        return fault;
    }
    if (!config::Loaded) {
        Note(fault, "LoadConfig ended the program with its file present");
        return fault;
    }

    const std::vector<std::string> lines = DosLines(body);
    auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    auto count = [&](std::size_t i) { return TextToNumber(String(line(i).substr(0, 3))); };
    const std::int32_t listings = count(0);
    const std::int32_t pages = count(1);
    if (listings >= 0 && listings <= 255 && ListingCount != listings)
        Note(fault,
             "ListingCount " + std::to_string(ListingCount) + " for " + std::to_string(listings));
    if (pages >= 0 && pages <= 255 && MenuPageCount != pages)
        Note(fault,
             "MenuPageCount " + std::to_string(MenuPageCount) + " for " + std::to_string(pages));
    for (int entry = 1; entry <= ListingTableSize; ++entry) {
        const std::string want = line(static_cast<std::size_t>(entry) + 1).substr(0, 14);
        if (ListingTable[entry].View() != want) {
            Note(fault, "ListingTable entry " + std::to_string(entry) + " holds \"" +
                            std::string(ListingTable[entry].View()) + "\"");
            break;
        }
    }
    if (!ListingTable[0].Empty()) Note(fault, "ListingTable entry 0 was written");
    return fault;
}

}  // namespace fuzzcase
