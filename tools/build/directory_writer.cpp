#include "tools/build/directory_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include "base/caseless_name.h"
#include "base/directory_names.h"
#include "base/regular_file.h"
#include "base/replace_file.h"
#include "base/unique_fd.h"

namespace tools {

namespace {

// Larger files than this are not the door's: one is never taken for a file made here.
constexpr std::size_t LargestKnownFile = 16 * 1024 * 1024;

[[noreturn]] void Fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

enum class Kind { Missing, Regular, Link, Other };

Kind KindOf(int dir, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Kind::Missing;
        Fail(name);
    }
    if (S_ISLNK(st.st_mode)) return Kind::Link;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

// The contents of a regular file of the directory, never through a link; false when it is
// not one, or too large to be the door's.
bool ReadRegular(int dir, const std::string& name, std::string& contents) {
    try {
        contents = base::ReadRegularFile(dir, name, LargestKnownFile, O_NOFOLLOW);
        return true;
    } catch (const base::FileReadError& fault) {
        if (fault.Why() != base::FileReadError::Cause::CannotRead) return false;
        errno = fault.Error();
        Fail(name);
    }
}

// Writes a new file beside the target and renames it over the target's name: a link there
// is replaced, never followed, and a reader sees the old file or the new one, whole.
void Replace(int dir, const std::string& name, const std::string& contents) {
    try {
        base::ReplaceFileAt(dir, name, contents, 0644);
    } catch (const std::system_error& fault) {
        throw std::system_error(fault.code(), name);
    }
}

void Remove(int dir, const std::string& name) {
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) Fail(name);
}

std::vector<std::string> Entries(int dir) {
    try {
        return base::NamesIn(dir);
    } catch (const std::system_error& fault) {
        throw std::system_error(fault.code(), "cannot list the directory");
    }
}

// The manifest: a comment, then a hash, two blanks and a name on each line. One that cannot
// be used stands in the way like any other file, and is made anew when forced.
std::map<std::string, std::string> ReadManifest(int dir, bool force, WriteReport& report) {
    std::map<std::string, std::string> made;
    const Kind kind = KindOf(dir, ManifestName);
    if (kind == Kind::Missing) return made;
    std::string text;
    if (kind != Kind::Regular || !ReadRegular(dir, ManifestName, text)) {
        if (!force)
            report.refused.push_back(
                std::string(ManifestName) +
                ": not a file this tool wrote (a link, or not a regular file)");
        return made;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line.size() < 19 || line.compare(16, 2, "  ") != 0 ||
            line.find('/') != std::string::npos) {
            if (!force) report.refused.push_back(std::string(ManifestName) + ": damaged");
            return {};
        }
        made[line.substr(18)] = line.substr(0, 16);
    }
    return made;
}

std::string ManifestText(const std::map<std::string, std::string>& files) {
    std::string text =
        "# The files mervano-build made in this directory, with a hash of each one's contents.\n"
        "# It replaces or removes these and no others; a file changed since is left alone.\n";
    for (const auto& [name, contents] : files) text += ContentHash(contents) + "  " + name + "\n";
    return text;
}

}  // namespace

std::string ContentHash(const std::string& contents) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (char c : contents) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001B3ULL;
    }
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (std::size_t i = 0; i < 16; ++i) out[15 - i] = Digits[hash >> (4 * i) & 0xF];
    return out;
}

WriteReport WriteDirectory(const std::string& directory,
                           const std::map<std::string, std::string>& files, bool force) {
    WriteReport report;
    // The caller names the directory in front of these messages.
    if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) Fail("cannot make the directory");
    const base::UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid()) Fail("cannot open the directory");
    const int fd = dir.Get();

    const std::map<std::string, std::string> made = ReadManifest(fd, force, report);
    if (!report.refused.empty()) return report;
    auto madeHere = [&](const std::string& name, const std::string& contents) {
        const auto entry = made.find(name);
        return entry != made.end() && entry->second == ContentHash(contents);
    };

    // First the plan: what to write, what to remove, and what stands in the way.
    std::vector<std::string> toWrite;
    std::vector<std::string> toRemove;
    const std::vector<std::string> entries = Entries(fd);
    for (const auto& [name, contents] : files) {
        for (const std::string& other : entries) {
            if (other == name || !base::SameCaseless(other, name)) continue;
            std::string current;
            const bool ours = KindOf(fd, other) == Kind::Regular &&
                              ReadRegular(fd, other, current) && madeHere(other, current);
            if (ours || force)
                toRemove.push_back(other);
            else
                report.refused.push_back(other + ": the door would take it for " + name +
                                         ", and this tool did not make it");
        }
        std::string current;
        bool write = false;
        std::string refusal;
        switch (KindOf(fd, name)) {
            case Kind::Missing:
                write = true;
                break;
            case Kind::Link:
                // Replaced, never written through, and only when forced.
                write = force;
                refusal = "a link this tool did not make";
                break;
            case Kind::Other:
                refusal = "not a regular file";
                break;
            case Kind::Regular:
                if (!ReadRegular(fd, name, current)) {
                    refusal = "cannot be read, or too large to be the door's";
                } else if (current == contents) {
                    ++report.unchanged;
                } else {
                    write = force || madeHere(name, current);
                    refusal = made.count(name) != 0 ? "changed since this tool made it"
                                                    : "this tool did not make it";
                }
                break;
        }
        if (write)
            toWrite.push_back(name);
        else if (!refusal.empty())
            report.refused.push_back(name + ": " + refusal);
    }
    for (const auto& [name, hash] : made) {
        if (files.count(name) != 0) continue;
        std::string current;
        if (KindOf(fd, name) != Kind::Regular || !ReadRegular(fd, name, current)) continue;
        if (ContentHash(current) == hash)
            toRemove.push_back(name);
        else
            report.kept.push_back(name + ": no longer made, but changed since; left as it is");
    }
    if (!report.refused.empty()) return report;

    // Temporaries of these names that a killed run left: this run makes its own.
    for (const std::string& entry : entries) {
        const bool leftOver = base::IsTemporaryNameFor(entry, ManifestName) ||
                              std::any_of(files.begin(), files.end(), [&](const auto& file) {
                                  return base::IsTemporaryNameFor(entry, file.first);
                              });
        if (leftOver) Remove(fd, entry);
    }
    for (const std::string& name : toRemove) {
        Remove(fd, name);
        report.removed.push_back(name);
    }
    for (const std::string& name : toWrite) {
        Replace(fd, name, files.at(name));
        report.written.push_back(name);
    }
    const std::string manifest = ManifestText(files);
    std::string current;
    if (KindOf(fd, ManifestName) != Kind::Regular || !ReadRegular(fd, ManifestName, current) ||
        current != manifest)
        Replace(fd, ManifestName, manifest);
    return report;
}

}  // namespace tools
