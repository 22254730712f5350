// MERVANO.CNF: the door's LoadConfig says what the door takes from it; the file's whole
// lines say what the sysop wrote. A finding is where the two part.
#include <map>

#include "app/config.h"
#include "app/listing_choice.h"
#include "app/menus.h"
#include "tools/check/directory_checks.h"
#include "tools/common/door_readers/shown_text.h"
#include "tools/common/door_readers/text_files.h"
#include "tools/common/dropfile/lines.h"

namespace tools {

namespace {

constexpr std::size_t NameWidth = ListingName::Capacity;

// A count line against the count the door took from it; false when they part.
bool CheckCount(const std::string& file, std::size_t number, const std::string& text, int taken,
                const char* what, Findings& findings) {
    std::int32_t value = 0;
    if (text.empty()) {
        findings.Error(file, number, 1, std::string("no count: the door takes 0 ") + what);
        return false;
    }
    if (text.size() > ConfigCountWidth) {
        findings.Error(file, number, ConfigCountWidth + 1,
                       "the door reads the first " + std::to_string(ConfigCountWidth) +
                           " characters of this line, and takes " + std::to_string(taken) + " " +
                           what + " from " + Quoted(text.substr(0, ConfigCountWidth)));
        return false;
    }
    if (!ParseNumber(text, value)) {
        findings.Error(file, number, 1,
                       Quoted(text) +
                           " is not a number (nothing may follow the digits, a blank "
                           "included): the door takes 0 " +
                           what);
        return false;
    }
    if (value != taken) {
        findings.Error(
            file, number, 1,
            std::to_string(value) + " " + what + ": the door holds 0 to 255, and takes 0");
        return false;
    }
    return true;
}

void CheckName(const std::string& file, const DoorLine& line, const ConfiguredListing& listing,
               Findings& findings) {
    const std::string& text = line.text;
    if (text.size() > NameWidth) {
        findings.Error(file, line.number, NameWidth + 1,
                       "a name of " + std::string(line.overlong ? "more than " : "") +
                           std::to_string(text.size()) + " characters: the door keeps the first " +
                           std::to_string(NameWidth) + ", " + Quoted(listing.name));
    }
    const std::size_t blank = listing.name.find(' ');
    if (blank != std::string::npos) {
        findings.Error(file, line.number, blank + 1,
                       "a blank in the name: a listing line's name ends at its first blank, so "
                       "no line can be listing " +
                           std::to_string(listing.number) + "'s");
    }
    if (listing.name.empty()) {
        findings.Warning(file, line.number, 1,
                         "no name: listing " + std::to_string(listing.number) +
                             " shows the caller \"" + ShownCp437(listing.doorFile) +
                             " IS Non-existent\"");
    } else if (listing.foundFile.empty()) {
        findings.Error(file, line.number, 1,
                       "listing " + std::to_string(listing.number) + " lives in " +
                           ShownCp437(listing.doorFile) +
                           ", which is not here: the caller sees \"" +
                           ShownCp437(listing.doorFile) + " IS Non-existent\"");
    }
}

}  // namespace

std::string Quoted(const std::string& cp437) {
    return "\"" + ShownCp437(cp437) + "\"";
}

bool Readable(const std::string& file, const DoorText& text, Findings& findings) {
    if (text.readError) {
        findings.Error(file, text.lines.size() + 1, 1,
                       "cannot be read: the door stops when it reads this file");
        return false;
    }
    if (text.bareLineFeed != 0) {
        findings.Error(file, text.bareLineFeed, 1,
                       "lines end in a line feed alone: the door ends a line at a carriage "
                       "return only, so it reads these lines as one (save the file with DOS "
                       "line ends, CR LF)");
        return false;
    }
    return true;
}

void CheckConfig(QuietMachine& machine, DirectoryModel& model, Findings& findings) {
    for (ListingName& entry : ListingTable) entry.Clear();
    const DoorOutcome outcome = machine.Run(LoadConfig);
    if (!outcome.finished) {
        findings.Error(ConfigFileName, 1, 1,
                       "missing: after its banner the door stops, with " + Quoted(outcome.console) +
                           " on the sysop's screen");
        return;
    }
    const std::string file = DirectorySpelling(ConfigFileName);
    model.configFile = file;
    model.listingCount = ListingCount;
    model.menuPageCount = MenuPageCount;
    const DoorText text = ReadDoorText(ConfigFileName);
    if (!Readable(file, text, findings)) return;
    auto lineText = [&](std::size_t number) {
        return text.lines.size() >= number ? text.lines[number - 1].text : std::string();
    };
    const bool countRead = CheckCount(file, 1, lineText(1), ListingCount, "listings", findings);
    if (CheckCount(file, 2, lineText(2), MenuPageCount, "menu pages", findings) &&
        MenuPageCount == 0)
        findings.Error(file, 2, 1,
                       "no menu pages: the door shows " +
                           ShownCp437(std::string(MenuBaseName(1).View())) + " as the only page");

    const std::size_t names = text.lines.size() > 2 ? text.lines.size() - 2 : 0;
    if (countRead && names != ListingCount)
        findings.Error(file, 1, 1,
                       std::to_string(ListingCount) + " listings, and " + std::to_string(names) +
                           " name" + (names == 1 ? "" : "s") + " follow");
    if (names > static_cast<std::size_t>(ListingTableSize)) {
        const DoorLine& past = text.lines[ListingTableSize + 2];
        findings.Error(file, past.number, 1,
                       "the door holds " + std::to_string(ListingTableSize) +
                           " names: this line and those after it are never read");
    }

    std::map<std::string, const ConfiguredListing*> seen;
    std::map<std::string, const ConfiguredListing*> seenCaseless;
    for (std::size_t n = 1; n <= names && n <= static_cast<std::size_t>(ListingTableSize); ++n) {
        ConfiguredListing listing;
        listing.number = static_cast<int>(n);
        listing.line = n + 2;
        listing.name.assign(ListingTable[n].View());
        listing.doorFile.assign(ListingFileName(ListingTable[n]).View());
        if (!listing.name.empty() && DoorOpens(listing.doorFile))
            listing.foundFile = DirectorySpelling(listing.doorFile);
        model.listings.push_back(listing);
    }
    for (const ConfiguredListing& listing : model.listings) {
        const DoorLine& line = text.lines[listing.line - 1];
        CheckName(file, line, listing, findings);
        if (listing.name.empty()) continue;
        if (const auto [at, fresh] = seen.emplace(listing.name, &listing); !fresh) {
            findings.Warning(file, line.number, 1,
                             "the same name as listing " + std::to_string(at->second->number) +
                                 " (line " + std::to_string(at->second->line) +
                                 "): both numbers show one listing");
        } else if (const auto [other, unseen] = seenCaseless.emplace(Upper(listing.name), &listing);
                   !unseen) {
            findings.Warning(file, line.number, 1,
                             "differs from listing " + std::to_string(other->second->number) +
                                 "'s name " + Quoted(other->second->name) +
                                 " only in case: they share a file, and each line's name must "
                                 "match its listing's exactly");
        }
    }
}

}  // namespace tools
