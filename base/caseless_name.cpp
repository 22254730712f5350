#include "base/caseless_name.h"

#include <dirent.h>

namespace base {

namespace {

char FoldCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool SameCaseless(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

bool FindCaseless(const char* directory, std::string_view name, char (&found)[NAME_MAX + 1]) {
    DIR* dir = ::opendir(directory);
    if (dir == nullptr) return false;
    bool any = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        if (!SameCaseless(candidate, name)) continue;
        const bool exact = candidate == name;
        if (exact || !any || candidate < std::string_view(found)) {
            candidate.copy(found, candidate.size());
            found[candidate.size()] = '\0';
            any = true;
        }
        if (exact) break;
    }
    ::closedir(dir);
    return any;
}

std::string FindCaseless(const char* directory, std::string_view name) {
    char found[NAME_MAX + 1];
    return FindCaseless(directory, name, found) ? std::string(found) : std::string();
}

}  // namespace base
