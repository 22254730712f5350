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

// The page's screens, in code page 437 with CR LF line ends; `town`, when given, names the
// town on the plain page.
std::string AnsiMenu(const MenuPage& page, std::size_t number, std::size_t pages);
std::string PlainMenu(const MenuPage& page, std::size_t number, std::size_t pages,
                      const std::string& town);

}  // namespace tools
