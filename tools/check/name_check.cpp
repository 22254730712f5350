// Names that differ only in case: the door finds its files without regard to case, so it
// opens one of them and never the others.
#include <dirent.h>

#include <map>
#include <vector>

#include "base/escaped_text.h"
#include "tools/check/directory_checks.h"
#include "tools/common/door_readers/text_files.h"
#include "tools/common/dropfile/lines.h"

namespace tools {

void CheckCaseCollisions(Findings& findings) {
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return;
    std::map<std::string, std::vector<std::string>> byFolded;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") byFolded[Upper(name)].push_back(name);
    }
    ::closedir(dir);
    for (const auto& [folded, names] : byFolded) {
        if (names.size() < 2) continue;
        // The door asks for its names in capitals, and takes that spelling when it is there.
        const std::string opened = DirectorySpelling(folded);
        for (const std::string& name : names) {
            if (name == opened) continue;
            findings.Error(name, 1, 1,
                           "differs from " + base::Escaped(opened) +
                               " only in case: the door finds files without regard to case, "
                               "opens " +
                               base::Escaped(opened) + " and never this one");
        }
    }
}

}  // namespace tools
