// The listing files: each line cut to what the door reads, its name and marker taken by the
// listing viewer's own functions, and set against the names of MERVANO.CNF.
#include <dirent.h>

#include <map>
#include <set>

#include "app/listing.h"
#include "app/listing_choice.h"
#include "base/caseless_name.h"
#include "tools/check/directory_checks.h"
#include "tools/common/door_readers/shown_text.h"
#include "tools/common/door_readers/text_files.h"
#include "tools/common/dropfile/lines.h"

namespace tools {

namespace {

constexpr std::size_t TextWidth = ListingLineWidth - ListingMarkerColumn;

bool IsMarker(std::uint8_t marker) {
    return marker == ' ' || marker == ListingEndMarker || marker == ListingHiddenMarker ||
           marker == ListingGapMarker || IsListingColour(marker);
}

std::string Hex(std::uint8_t byte) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    return std::string{Digits[byte >> 4], Digits[byte & 0xF]} + "h";
}

// What one listing's lines in its file came to.
struct ListingUse {
    const ConfiguredListing* listing = nullptr;
    std::size_t lines = 0;
    std::size_t endLine = 0;  // the line of its end marker; 0 when it has none
};

class ListingFileCheck {
  public:
    ListingFileCheck(std::string file, Findings& findings)
        : file_(std::move(file)), findings_(findings) {}

    void Add(const ConfiguredListing& listing) { uses_[listing.name].listing = &listing; }

    void Run() {
        const DoorText text = ReadDoorText(file_);
        if (!Readable(file_, text, findings_)) return;
        for (const DoorLine& line : text.lines) Line(line);
        if (text.truncated)
            findings_.Warning(
                file_, text.lines.size(), 1,
                "more than " + std::to_string(MostLines) + " lines: the rest is not checked");
        for (const auto& [name, use] : uses_) {
            const ConfiguredListing& listing = *use.listing;
            if (use.lines == 0) {
                findings_.Error(file_, 1, 1,
                                "no line of listing " + std::to_string(listing.number) + ", " +
                                    Quoted(listing.name) + ": the caller sees an empty screen");
            } else if (use.endLine == 0) {
                findings_.Warning(file_, text.lines.size(), 1,
                                  Quoted(listing.name) +
                                      " has no end line (marker !): the door reads on to the "
                                      "end of the file");
            }
        }
    }

  private:
    void Line(const DoorLine& line) {
        if (line.text.empty()) return;
        const ListingFileLine door(line.text);
        const std::string key(ListingKeyOf(door).View());
        const std::size_t keyEnd = line.text.find(' ');
        if (line.text.size() > ListingLineWidth)
            findings_.Error(file_, line.number, ListingLineWidth + 1,
                            "the door reads " + std::to_string(ListingLineWidth) +
                                " characters of a line, " + std::to_string(TextWidth) +
                                " of them text: the rest is never shown");
        if (key.empty()) {
            if (keyEnd == 0)
                findings_.Error(file_, line.number, 1,
                                "begins with a blank: the line belongs to no listing");
            else
                findings_.Error(file_, line.number, 1,
                                "no blank after the name within the " +
                                    std::to_string(ListingLineWidth) +
                                    " characters the door reads: the line belongs to no listing");
            return;
        }
        if (keyEnd > ListingKeyWidth) {
            findings_.Error(file_, line.number, ListingKeyWidth + 1,
                            "a name of " + std::to_string(keyEnd) +
                                " characters: the door compares the first " +
                                std::to_string(ListingKeyWidth) + ", and column " +
                                std::to_string(ListingMarkerColumn) + " holds the marker");
        } else {
            Layout(line, keyEnd);
        }
        const auto use = uses_.find(key);
        if (use == uses_.end()) {
            Stray(line, key);
            return;
        }
        ListingUse& listing = use->second;
        const std::uint8_t marker = ListingMarkerOf(door);
        if (listing.endLine != 0) {
            if (!reportedAfterEnd_.insert(key).second) return;
            findings_.Warning(file_, line.number, 1,
                              "after the end line of " + Quoted(key) + " (line " +
                                  std::to_string(listing.endLine) + "): never shown");
            return;
        }
        ++listing.lines;
        if (marker == ListingEndMarker) listing.endLine = line.number;
        if (marker != 0 && !IsMarker(marker))
            findings_.Error(file_, line.number, ListingMarkerColumn,
                            Quoted(std::string(1, static_cast<char>(marker))) +
                                " in the marker column is none of the door's markers (Y W R C P "
                                "G B, * - !, or a blank): the line shows in white, without it");
        if (marker == ListingEndMarker || marker == ListingHiddenMarker ||
            marker == ListingGapMarker)
            return;
        const std::size_t end =
            line.text.size() < ListingLineWidth ? line.text.size() : ListingLineWidth;
        for (std::size_t i = ListingMarkerColumn; i < end; ++i) {
            const auto ch = static_cast<std::uint8_t>(line.text[i]);
            if (ch >= 0x20 && ch != 0x7F) continue;
            findings_.Warning(file_, line.number, i + 1,
                              "a control byte (" + Hex(ch) +
                                  ") in the text: the door sends it to the caller as it is");
            break;
        }
    }

    // The name is padded with blanks to the column before the marker's.
    void Layout(const DoorLine& line, std::size_t keyEnd) {
        const std::string& text = line.text;
        for (std::size_t i = keyEnd; i + 1 < ListingMarkerColumn && i < text.size(); ++i) {
            if (text[i] == ' ') continue;
            findings_.Error(file_, line.number, i + 1,
                            "text in column " + std::to_string(i + 1) +
                                ": the name is padded with blanks to column " +
                                std::to_string(ListingMarkerColumn - 1) +
                                ", and the marker stands in column " +
                                std::to_string(ListingMarkerColumn));
            return;
        }
        // A marker alone one column to the right is taken as text after a blank marker.
        const std::size_t right = ListingMarkerColumn;
        if (text.size() == right + 1 && text[right - 1] == ' ') {
            const auto marker = static_cast<std::uint8_t>(text[right]);
            if (marker == ListingEndMarker || marker == ListingGapMarker ||
                marker == ListingHiddenMarker)
                findings_.Error(file_, line.number, right + 1,
                                "a marker in column " + std::to_string(right + 1) +
                                    ": the door takes column " +
                                    std::to_string(ListingMarkerColumn) +
                                    " (a blank) as the marker and shows this as text");
        }
    }

    void Stray(const DoorLine& line, const std::string& key) {
        if (!strays_.insert(key).second) return;
        std::string hint;
        for (const auto& [name, use] : uses_)
            if (Upper(name) == Upper(key))
                hint = " (MERVANO.CNF has " + Quoted(name) + ": case matters)";
        findings_.Error(file_, line.number, 1,
                        "a line of " + Quoted(key) +
                            ", which is no listing of MERVANO.CNF: the door never shows it" + hint);
    }

    std::string file_;
    Findings& findings_;
    std::map<std::string, ListingUse> uses_;
    std::set<std::string> strays_;
    std::set<std::string> reportedAfterEnd_;
};

// A name the door could ask for as a listing file: the name of a listing file for a
// listing named by its last character.
bool LooksLikeListingFile(const std::string& name) {
    if (name.empty()) return false;
    const ListingName last(std::string_view(name).substr(name.size() - 1));
    return base::SameCaseless(name, ListingFileName(last).View());
}

}  // namespace

void CheckListingFiles(const DirectoryModel& model, Findings& findings) {
    std::map<std::string, ListingFileCheck> files;
    for (const ConfiguredListing& listing : model.listings) {
        if (listing.foundFile.empty()) continue;
        auto at = files.try_emplace(listing.foundFile, listing.foundFile, findings).first;
        at->second.Add(listing);
    }
    for (auto& [name, check] : files) {
        (void)name;
        check.Run();
    }
    if (model.configFile.empty()) return;
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return;
    std::set<std::string> unused;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (LooksLikeListingFile(name) && files.count(name) == 0) unused.insert(name);
    }
    ::closedir(dir);
    for (const std::string& name : unused)
        findings.Warning(name, 1, 1,
                         "no name of MERVANO.CNF lives in this file: the door never opens it");
}

}  // namespace tools
