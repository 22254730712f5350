// The checks of a door directory, each reading its files as the door reads them. They run
// in the directory, on the quiet machine, and add what they find to the findings.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/check/findings.h"
#include "tools/common/door_readers/quiet_machine.h"

namespace tools {

// A listing of MERVANO.CNF as the door took it.
struct ConfiguredListing {
    int number = 0;         // the listing number the caller types
    std::size_t line = 0;   // its line in MERVANO.CNF
    std::string name;       // the name the door keeps
    std::string doorFile;   // the file name the door asks for
    std::string foundFile;  // the directory's entry the door opens; empty when there is none
};

struct DirectoryModel {
    std::string configFile;  // MERVANO.CNF as the directory spells it; empty when missing
    int listingCount = 0;
    int menuPageCount = 0;
    std::vector<ConfiguredListing> listings;
};

// MERVANO.CNF through the door's LoadConfig: the counts, the names, each name's file.
void CheckConfig(QuietMachine& machine, DirectoryModel& model, Findings& findings);
// Every listing file a name lives in, and those that no name uses.
void CheckListingFiles(const DirectoryModel& model, Findings& findings);
// The menu pages in both forms: present, and drawn within what the door's screen shows.
void CheckMenuScreens(const DirectoryModel& model, Findings& findings);
// DOOR.SYS, or DORINFO.DEF when there is no DOOR.SYS, through the door's readers.
void CheckDropFile(QuietMachine& machine, Findings& findings);
// Files whose names differ only in case, of which the door opens one.
void CheckCaseCollisions(Findings& findings);
// The door's text files (MERVANO.CNF, the listing files, the menu pages) saved as UTF-8,
// which the door sends as code page 437, and a UTF-8 byte order mark at their start.
void CheckEncodings(const DirectoryModel& model, Findings& findings);

// The name the door asks for as menu page `page`'s ANSI or plain screen: "MENU1.ANS".
std::string MenuScreenName(int page, bool ansi);

// Text of the door's files quoted in a message.
std::string Quoted(const std::string& cp437);

struct DoorText;
// Reports a file the door cannot read to its end, or whose lines end in a line feed alone
// (which the door reads as one line); false then, for the rest of its checks would only
// repeat that one fault.
bool Readable(const std::string& file, const DoorText& text, Findings& findings);

}  // namespace tools
