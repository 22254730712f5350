// Every file of a door directory made from the sysop's table: MERVANO.CNF, the listing
// files and the menu pages.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/build/menu_pages.h"
#include "tools/build/registry_table.h"

namespace tools {

struct DirectoryFiles {
    std::map<std::string, std::string> files;  // name -> contents
    // Texts cut to fit a menu page: (row of the table, what was cut).
    std::vector<std::pair<std::size_t, std::string>> cuts;
    // What of the heading was cut.
    std::vector<std::string> headingCuts;
};

DirectoryFiles MakeDirectoryFiles(const std::vector<Business>& businesses,
                                  const MenuHeading& heading);

}  // namespace tools
