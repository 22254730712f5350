// The menu pages: the listings grouped by category, twelve to a page, drawn as an ANSI
// screen and as a plain one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/build/registry_table.h"

namespace tools {

struct MenuEntry {
    int number = 0;     // the listing number the caller types
    std::string label;  // the business's name, cut to fit its column
};

struct MenuPage {
    std::string title;  // the category, upper-cased
    int colour = 1;     // ANSI colour number of the page's title bar
    std::vector<MenuEntry> entries;
};

struct MenuLayout {
    // The businesses in listing-number order: by category, each category in the order it
    // first appears in the table, and the table's order within it.
    std::vector<const Business*> listings;
    std::vector<MenuPage> pages;
    // Labels and titles cut to fit: (row of the table, what was cut).
    std::vector<std::pair<std::size_t, std::string>> cuts;
};

MenuLayout LayOutMenus(const std::vector<Business>& businesses);

// What heads every menu page: on an ANSI page a logo beside the door's name, the town and
// the page number; on a plain page the door's name and a line naming the town.
struct MenuHeading {
    std::vector<std::string> logo;  // code page 437: at most LogoRows rows of LogoWidth
    std::string town;               // code page 437; empty when none was given
};
inline constexpr std::size_t LogoRows = 3;
inline constexpr std::size_t LogoWidth = 50;

// The sample's logo: MERVANO in block letters.
std::vector<std::string> SampleLogo();

// What of the town the headings cut, one line each; empty when it fits.
std::vector<std::string> HeadingCuts(const MenuHeading& heading);

// The page's screens, in code page 437 with CR LF line ends.
std::string AnsiMenu(const MenuPage& page, std::size_t number, std::size_t pages,
                     const MenuHeading& heading);
std::string PlainMenu(const MenuPage& page, std::size_t number, std::size_t pages,
                      const MenuHeading& heading);

}  // namespace tools
