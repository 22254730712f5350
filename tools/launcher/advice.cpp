#include "tools/launcher/advice.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "tools/common/dropfile/lines.h"
#include "tools/common/dropfile/reader.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(4096);
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return {};
}

// "bbs" where the user has a name, "uid 1001" where it has none.
std::string ShortName(uid_t uid) {
    const std::string name = UserName(uid);
    return name.empty() ? "uid " + std::to_string(uid) : name;
}

// "it belongs to root, mode 0755"; empty when it cannot be looked at.
std::string OwnerAndMode(const fs::path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return "it belongs to " + ShortName(st.st_uid) + ", mode " + mode;
}

// Whether this user has the rights `mode` (R_OK, W_OK, X_OK) on `path`.
bool Has(const fs::path& path, int mode) {
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// The first directory on the way to `path` that this user may not pass; empty: none.
fs::path FirstUnreachable(const fs::path& path) {
    fs::path prefix;
    const fs::path full = fs::absolute(path).lexically_normal();
    for (auto part = full.begin(); part != full.end(); ++part) {
        prefix /= *part;
        if (std::next(part) == full.end()) break;
        struct stat st {};
        if (stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
        if (!Has(prefix, X_OK)) return prefix;
    }
    return {};
}

std::string Unreachable(const fs::path& dir) {
    return "user " + ThisUser() + " may not pass through " + dir.string() + " (" +
           OwnerAndMode(dir) + "): give it search permission there (chmod o+x " + dir.string() +
           ", or make the directory the board's user's)";
}

// A placeholder the board did not fill in: "{dropFilePath}", "%f", "%R" ...
bool HoldsPlaceholder(std::string_view text) {
    const std::size_t open = text.find('{');
    if (open != std::string_view::npos && text.find('}', open) != std::string_view::npos)
        return true;
    for (std::size_t at = text.find('%'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('%', at + 1)) {
        const char next = text[at + 1];
        const bool letter = (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z');
        if (letter || (next >= '0' && next <= '9') || next == '#') return true;
    }
    return false;
}

// The drop files in `dir`, by name, separated by commas.
std::string DropFilesIn(const fs::path& dir) {
    std::string names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsDropFileName(name)) continue;
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

std::string GivePlaceholder() {
    return std::string(
               "give the launcher, as its first argument, what the board's placeholder "
               "for the drop file stands for (") +
           DropFilePlaceholders + ")";
}

}  // namespace

std::string ThisUser() {
    const uid_t uid = geteuid();
    const std::string name = UserName(uid);
    return (name.empty() ? "" : name + " ") + "(uid " + std::to_string(uid) + ")";
}

std::string DropFileAdvice(const fs::path& given) {
    struct stat st {};
    if (lstat(given.c_str(), &st) != 0) {
        if (errno == EACCES) {
            const fs::path wall = FirstUnreachable(given);
            if (!wall.empty()) return Unreachable(wall);
        }
        if (HoldsPlaceholder(given.string())) {
            return "the board passed its placeholder unfilled: check its spelling in the "
                   "board's command line (" +
                   std::string(DropFilePlaceholders) + ")";
        }
        const fs::path dir = given.parent_path().empty() ? fs::path(".") : given.parent_path();
        std::error_code error;
        if (!fs::is_directory(dir, error)) {
            return "the directory " + dir.string() + " does not exist: " + GivePlaceholder();
        }
        const std::string there = DropFilesIn(dir);
        return "there is no " + given.filename().string() + " in " + dir.string() +
               (there.empty() ? "" : " (it holds " + there + ")") + ": " + GivePlaceholder();
    }
    if (S_ISDIR(st.st_mode)) {
        if (!Has(given, R_OK | X_OK)) {
            return "user " + ThisUser() + " may not read the directory " + given.string() + " (" +
                   OwnerAndMode(given) +
                   "): run the launcher as the user the board writes its drop files for";
        }
        return "the board writes its drop file elsewhere: " + GivePlaceholder();
    }
    if (!Has(given, R_OK)) {
        return "user " + ThisUser() + " may not read it (" + OwnerAndMode(given) +
               "): run the launcher as the user the board writes its drop files for";
    }
    // A FIFO, a device or a file past the limit: the line has said what to do.
    if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(DropFileLimit)) return {};
    return "set the board to write one of the drop files mervano-launch(1) lists, as its "
           "documentation describes them";
}

std::string NodeDirectoryAdvice(const fs::path& nodeDir, const fs::path& doorDir) {
    const fs::path full = fs::absolute(nodeDir).lexically_normal();
    const fs::path parent = full.parent_path();
    if (const fs::path wall = FirstUnreachable(full); !wall.empty()) return Unreachable(wall);
    // The fix that lasts: the directories the launcher writes in are the board's user's.
    const bool inDoorDir = fs::absolute(doorDir).lexically_normal() == parent;
    const fs::path give = inDoorDir ? parent : full;
    const std::string chown = "chown -R " + ShortName(geteuid()) + " " + give.string();
    struct stat st {};
    if (lstat(full.c_str(), &st) != 0) {
        if (Has(parent, W_OK | X_OK)) return {};
        return "user " + ThisUser() + " needs write permission on " + parent.string() +
               " to make " + full.filename().string() + " there (" + OwnerAndMode(parent) +
               "): give it to the user the board runs doors as (chown " + ShortName(geteuid()) +
               " " + parent.string() + ")";
    }
    if (!S_ISDIR(st.st_mode) || Has(full, R_OK | W_OK | X_OK)) return {};
    return "user " + ThisUser() + " needs read and write permission on " + full.string() + " (" +
           OwnerAndMode(full) + "): give it to the user the board runs doors as (" + chown +
           "), or remove it and the launcher makes it anew";
}

std::string DoorDirectoryAdvice(const fs::path& doorDir) {
    struct stat st {};
    if (stat(doorDir.c_str(), &st) != 0) {
        if (errno == EACCES) {
            if (const fs::path wall = FirstUnreachable(doorDir); !wall.empty())
                return Unreachable(wall);
        }
        return "there is no such directory; make it with mervano-newdoor " + doorDir.string() +
               ", or give the launcher the door directory as its second argument";
    }
    if (!S_ISDIR(st.st_mode)) {
        return "it is not a directory; give the launcher the door directory (one "
               "mervano-newdoor made) as its second argument";
    }
    if (!Has(doorDir, R_OK | X_OK)) {
        return "user " + ThisUser() + " may not read it (" + OwnerAndMode(doorDir) +
               "): give it to the user the board runs doors as (chown -R " + ShortName(geteuid()) +
               " " + doorDir.string() + ")";
    }
    return {};
}

std::string DoorProgramAdvice(const fs::path& door) {
    struct stat st {};
    if (stat(door.c_str(), &st) != 0) {
        if (errno == EACCES) {
            if (const fs::path wall = FirstUnreachable(door); !wall.empty())
                return Unreachable(wall);
        }
        return "install the door beside mervano-launch (cmake --install, or the package), or "
               "name it with --door-binary";
    }
    if (!S_ISREG(st.st_mode) || !Has(door, X_OK)) {
        return "user " + ThisUser() + " may not run it (" + OwnerAndMode(door) +
               "): it must be the mervano program, executable for that user (chmod a+x " +
               door.string() + ")";
    }
    return "it must be the mervano program built for this machine (--door-binary names "
           "another)";
}

}  // namespace tools
