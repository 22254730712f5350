#include "tools/build/directory_files.h"

#include "app/config.h"
#include "app/listing_choice.h"
#include "app/menus.h"
#include "app/screen_file.h"
#include "tools/build/listing_layout.h"
#include "tools/common/dropfile/lines.h"

namespace tools {

namespace {

std::string DosLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

// The file the door opens for a listing; names whose first letters differ only in case share
// one, spelled in capitals, since the door finds files without regard to case.
std::string ListingFileOf(const std::string& key) {
    return std::string(ListingFileName(ListingName(Upper(key))).View());
}

std::string ScreenFileOf(std::size_t page, bool ansi) {
    return std::string(ScreenFileName(MenuBaseName(static_cast<std::uint8_t>(page)), ansi).View());
}

}  // namespace

DirectoryFiles MakeDirectoryFiles(const std::vector<Business>& businesses,
                                  const MenuHeading& heading) {
    DirectoryFiles out;
    const MenuLayout layout = LayOutMenus(businesses);
    out.cuts = layout.cuts;
    out.headingCuts = HeadingCuts(heading);

    std::vector<std::string> config = {std::to_string(layout.listings.size()),
                                       std::to_string(layout.pages.size())};
    std::map<std::string, std::vector<std::string>> listingFiles;
    for (const Business* business : layout.listings) {
        config.push_back(business->key);
        std::vector<std::string>& lines = listingFiles[ListingFileOf(business->key)];
        for (const std::string& line : ListingLines(*business)) lines.push_back(line);
    }
    out.files[ConfigFileName] = DosLines(config);
    for (const auto& [name, lines] : listingFiles) out.files[name] = DosLines(lines);
    for (std::size_t i = 0; i < layout.pages.size(); ++i) {
        const std::size_t number = i + 1;
        out.files[ScreenFileOf(number, true)] =
            AnsiMenu(layout.pages[i], number, layout.pages.size(), heading);
        out.files[ScreenFileOf(number, false)] =
            PlainMenu(layout.pages[i], number, layout.pages.size(), heading);
    }
    return out;
}

}  // namespace tools
