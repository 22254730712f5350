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

// "user bbs (uid 1001) <lacks> (it belongs to root, mode 0755): <fix>".
std::string NoRight(const std::string& lacks, const fs::path& path, const std::string& fix) {
    return "user " + ThisUser() + " " + lacks + " (" + OwnerAndMode(path) + "): " + fix;
}

// Looks `path` up (a link itself with `link`). When it cannot be, `blocked` is what to do
// about a directory on the way this user may not pass; empty when the path is not there.
bool LookUp(const fs::path& path, struct stat& st, std::string& blocked, bool link = false) {
    if ((link ? lstat(path.c_str(), &st) : stat(path.c_str(), &st)) == 0) return true;
    blocked.clear();
    if (errno != EACCES) return false;
    if (const fs::path wall = FirstUnreachable(path); !wall.empty()) {
        blocked = NoRight("may not pass through " + wall.string(), wall,
                          "give it search permission there (chmod o+x " + wall.string() +
                              ", or make the directory the board's user's)");
    }
    return false;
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
    std::string blocked;
    if (!LookUp(given, st, blocked, true)) {
        if (!blocked.empty()) return blocked;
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
    const std::string asTheBoard =
        "run the launcher as the user the board writes its drop "
        "files for";
    if (S_ISDIR(st.st_mode)) {
        if (!Has(given, R_OK | X_OK)) return NoRight("may not read it", given, asTheBoard);
        return "the board writes its drop file elsewhere: " + GivePlaceholder();
    }
    if (!Has(given, R_OK)) return NoRight("may not read it", given, asTheBoard);
    // A FIFO, a device or a file past the limit: the line has said what to do.
    if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(DropFileLimit)) return {};
    return "set the board to write one of the drop files mervano-launch(1) lists, as its "
           "documentation describes them";
}

std::string NodeDirectoryAdvice(const fs::path& nodeDir, const fs::path& doorDir) {
    const fs::path full = fs::absolute(nodeDir).lexically_normal();
    const fs::path parent = full.parent_path();
    // The fix that lasts: the directories the launcher writes in are the board's user's.
    const std::string me = ShortName(geteuid());
    const std::string give = "give it to the user the board runs doors as (chown ";
    struct stat st {};
    std::string blocked;
    if (!LookUp(full, st, blocked, true)) {
        if (!blocked.empty() || Has(parent, W_OK | X_OK)) return blocked;
        return NoRight("needs write permission on " + parent.string() + " to make " +
                           full.filename().string() + " there",
                       parent, give + me + " " + parent.string() + ")");
    }
    if (!S_ISDIR(st.st_mode) || Has(full, R_OK | W_OK | X_OK)) return {};
    const bool inDoorDir = fs::absolute(doorDir).lexically_normal() == parent;
    return NoRight("needs read and write permission on " + full.string(), full,
                   give + "-R " + me + " " + (inDoorDir ? parent : full).string() +
                       "), or remove it and the launcher makes it anew");
}

std::string DoorDirectoryAdvice(const fs::path& doorDir) {
    struct stat st {};
    std::string blocked;
    if (!LookUp(doorDir, st, blocked)) {
        if (!blocked.empty()) return blocked;
        return "there is no such directory; make it with mervano-newdoor " + doorDir.string() +
               ", or give the launcher the door directory as its second argument";
    }
    if (!S_ISDIR(st.st_mode)) {
        return "it is not a directory; give the launcher the door directory (one "
               "mervano-newdoor made) as its second argument";
    }
    if (!Has(doorDir, R_OK | X_OK)) {
        return NoRight("may not read it", doorDir,
                       "give it to the user the board runs doors as (chown -R " +
                           ShortName(geteuid()) + " " + doorDir.string() + ")");
    }
    return {};
}

std::string DoorProgramAdvice(const fs::path& door) {
    struct stat st {};
    std::string blocked;
    if (!LookUp(door, st, blocked)) {
        if (!blocked.empty()) return blocked;
        return "install the door beside mervano-launch (cmake --install, or the package), or "
               "name it with --door-binary";
    }
    if (!S_ISREG(st.st_mode) || !Has(door, X_OK)) {
        return NoRight("may not run it", door,
                       "it must be the mervano program, executable for that user (chmod a+x " +
                           door.string() + ")");
    }
    return "it must be the mervano program built for this machine (--door-binary names "
           "another)";
}

}  // namespace tools
