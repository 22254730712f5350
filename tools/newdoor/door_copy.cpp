#include "tools/newdoor/door_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "base/directory_names.h"
#include "base/escaped_text.h"
#include "base/regular_file.h"
#include "base/unique_fd.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// A sample is a few folders deep at most; a deeper one is taken for a loop.
constexpr int DepthLimit = 16;
constexpr mode_t FileMode = 0644;
constexpr mode_t DirectoryMode = 0755;

std::string Shown(const fs::path& path) {
    return base::Escaped(path.string());
}

std::string Why() {
    return std::strerror(errno);
}

enum class EntryKind : std::uint8_t { File, Directory, Other };

struct Entry {
    std::string name;
    EntryKind kind = EntryKind::Other;
    dev_t device = 0;
    ino_t inode = 0;
};

// The entries of an open directory in name order, "." and ".." apart; links are not followed.
std::vector<Entry> EntriesOf(int dirFd, const fs::path& shown) {
    std::vector<std::string> names;
    try {
        names = base::NamesIn(dirFd);
    } catch (const std::system_error& fault) {
        throw DoorCopyError("cannot read " + Shown(shown) + ": " + fault.code().message());
    }
    std::vector<Entry> entries;
    for (std::string& name : names) {
        Entry entry{std::move(name)};
        struct stat st {};
        if (fstatat(dirFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.kind = S_ISREG(st.st_mode)   ? EntryKind::File
                         : S_ISDIR(st.st_mode) ? EntryKind::Directory
                                               : EntryKind::Other;
            entry.device = st.st_dev;
            entry.inode = st.st_ino;
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// Opens a directory in `dirFd` without following a link in its place.
base::UniqueFd OpenDirectoryAt(int dirFd, const std::string& name) {
    return base::UniqueFd(
        openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

class Copier {
  public:
    Copier(dev_t targetDevice, ino_t targetInode)
        : targetDevice_(targetDevice), targetInode_(targetInode) {}

    // Copies what is in `fromFd` into `toFd`. On a failure, whatever it made in `toFd` is
    // removed again before the error goes on.
    void CopyEntries(int fromFd, int toFd, const fs::path& from, const fs::path& to, int depth) {
        if (depth > DepthLimit) {
            throw DoorCopyError(Shown(from) + " is more than " + std::to_string(DepthLimit) +
                                " folders deep; is there a loop in the sample?");
        }
        std::vector<std::pair<std::string, bool>> made;  // name, is a directory
        try {
            for (const Entry& entry : EntriesOf(fromFd, from)) {
                // The new directory may lie inside the sample: it is not copied into itself.
                const bool isTarget = entry.device == targetDevice_ && entry.inode == targetInode_;
                if (entry.kind == EntryKind::File) {
                    CopyFile(fromFd, toFd, entry.name, from, to, made);
                } else if (entry.kind == EntryKind::Directory && !isTarget) {
                    CopyDirectory(fromFd, toFd, entry.name, from, to, depth, made);
                } else if (!isTarget) {
                    result_.skipped.push_back(from / entry.name);
                }
            }
        } catch (const DoorCopyError&) {
            for (auto undo = made.rbegin(); undo != made.rend(); ++undo) {
                if (unlinkat(toFd, undo->first.c_str(), undo->second ? AT_REMOVEDIR : 0) != 0)
                    leftBehind_ = true;
            }
            throw;
        }
    }

    const DoorCopyResult& Result() const { return result_; }
    // Something the copy made could not be removed again after a failure.
    bool LeftBehind() const { return leftBehind_; }

  private:
    void CopyFile(int fromFd, int toFd, const std::string& name, const fs::path& from,
                  const fs::path& to, std::vector<std::pair<std::string, bool>>& made) {
        // Read as a file given to read: a FIFO or a device put in its place meanwhile
        // neither holds the copy nor is read.
        base::UniqueFd source;
        try {
            source = base::OpenRegularFile(fromFd, name, SIZE_MAX, O_NOFOLLOW);
        } catch (const base::FileReadError& fault) {
            throw DoorCopyError("cannot read " + Shown(from / name) + ": " + fault.Detail());
        }
        // O_EXCL: a file, a directory or a link of that name is never written through.
        base::UniqueFd copy(openat(toFd, name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode));
        if (copy.Get() < 0) {
            throw DoorCopyError("cannot make " + Shown(to / name) + ": " + Why() +
                                (errno == EEXIST ? " (something else is writing there)" : ""));
        }
        made.emplace_back(name, false);
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(source.Get(), buffer, sizeof buffer);
            if (got == 0) break;
            if (got < 0) {
                if (errno == EINTR) continue;
                throw DoorCopyError("cannot read " + Shown(from / name) + ": " + Why());
            }
            for (ssize_t sent = 0; sent < got;) {
                const ssize_t n =
                    write(copy.Get(), buffer + sent, static_cast<std::size_t>(got - sent));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    throw DoorCopyError("cannot write " + Shown(to / name) + ": " + Why());
                }
                sent += n;
            }
        }
        if (!copy.Close()) {
            throw DoorCopyError("cannot write " + Shown(to / name) + ": " + Why());
        }
        ++result_.files;
    }

    void CopyDirectory(int fromFd, int toFd, const std::string& name, const fs::path& from,
                       const fs::path& to, int depth,
                       std::vector<std::pair<std::string, bool>>& made) {
        const base::UniqueFd source = OpenDirectoryAt(fromFd, name);
        if (source.Get() < 0) {
            throw DoorCopyError("cannot read " + Shown(from / name) + ": " + Why());
        }
        if (mkdirat(toFd, name.c_str(), DirectoryMode) != 0) {
            throw DoorCopyError("cannot make " + Shown(to / name) + ": " + Why());
        }
        made.emplace_back(name, true);
        const base::UniqueFd copy = OpenDirectoryAt(toFd, name);
        if (copy.Get() < 0) {
            throw DoorCopyError("cannot open " + Shown(to / name) + ": " + Why());
        }
        CopyEntries(source.Get(), copy.Get(), from / name, to / name, depth + 1);
    }

    dev_t targetDevice_;
    ino_t targetInode_;
    DoorCopyResult result_;
    bool leftBehind_ = false;
};

}  // namespace

DoorCopyResult MakeDoorDirectory(const fs::path& sample, const fs::path& target) {
    // The sample's own path may go through links (it is only read); inside it none is taken.
    const base::UniqueFd sampleFd(open(sample.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (sampleFd.Get() < 0) {
        throw DoorCopyError("cannot read the sample door directory " + Shown(sample) + ": " +
                            Why());
    }
    bool madeTarget = false;
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) throw DoorCopyError("cannot look at " + Shown(target) + ": " + Why());
        // mkdir makes no directory through a link, a dangling one included.
        if (mkdir(target.c_str(), DirectoryMode) != 0) {
            throw DoorCopyError("cannot make " + Shown(target) + ": " + Why() +
                                (errno == ENOENT ? " (make the folder it goes in first)" : ""));
        }
        madeTarget = true;
    } else if (S_ISLNK(st.st_mode)) {
        throw DoorCopyError(Shown(target) +
                            " is a symbolic link; nothing was changed. Give the directory it "
                            "points to, or a new name");
    } else if (!S_ISDIR(st.st_mode)) {
        throw DoorCopyError(Shown(target) +
                            " exists and is not a directory; nothing was changed. Give a new "
                            "name");
    }
    const base::UniqueFd targetFd(
        open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The directory made here goes again; one that will not go is named for the sysop.
    const auto giveUp = [&](const std::string& message) {
        if (!madeTarget || rmdir(target.c_str()) == 0) return DoorCopyError(message);
        return DoorCopyError(message + "; remove the empty " + Shown(target));
    };
    if (targetFd.Get() < 0 || fstat(targetFd.Get(), &st) != 0) {
        throw giveUp("cannot open " + Shown(target) + ": " + Why());
    }
    if (!madeTarget && !EntriesOf(targetFd.Get(), target).empty()) {
        throw DoorCopyError(Shown(target) +
                            " already exists and is not empty; nothing was changed. Give a new "
                            "name, or an empty directory");
    }
    Copier copier(st.st_dev, st.st_ino);
    try {
        copier.CopyEntries(sampleFd.Get(), targetFd.Get(), sample, target, 0);
    } catch (const DoorCopyError& fault) {
        const std::string why = fault.what();
        if (!copier.LeftBehind() && (!madeTarget || rmdir(target.c_str()) == 0))
            throw DoorCopyError(why + "; nothing was left behind");
        throw DoorCopyError(why + "; not all that was copied could be removed again: " +
                            (madeTarget ? "remove " : "empty ") + Shown(target) +
                            " before trying again");
    }
    return copier.Result();
}

}  // namespace tools
