#include "tools/common/nodes/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tools/common/dropfile/lines.h"
#include "tools/common/dropfile/reader.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

constexpr int NameTries = 100;
constexpr std::chrono::milliseconds LockPollInterval{20};

std::string Why() {
    return std::strerror(errno);
}

// The names in a directory, from its descriptor; the descriptor itself stays as it is.
std::vector<std::string> NamesIn(int dirFd) {
    std::vector<std::string> names;
    const int copy = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return names;
    DIR* dir = fdopendir(copy);
    if (dir == nullptr) {
        close(copy);
        return names;
    }
    rewinddir(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

// A fresh name beside `base` that nothing in the directory has yet.
std::string TemporaryName(std::string_view base) {
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::memcpy(bytes, &now, sizeof bytes);
    }
    static constexpr char Hex[] = "0123456789abcdef";
    std::string name = "." + std::string(base) + ".";
    for (const unsigned char b : bytes) {
        name += Hex[b >> 4];
        name += Hex[b & 0x0F];
    }
    return name;
}

// Names of the temporary files and links this module makes: left by a launch that died.
bool IsLeftOver(std::string_view name) {
    return name.starts_with(".link.") || name.starts_with(".DOOR.SYS.");
}

bool IsLinkAt(int dirFd, const std::string& name) {
    struct stat st {};
    return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

std::string LinkTargetAt(int dirFd, const std::string& name) {
    char target[4096];
    const ssize_t n = readlinkat(dirFd, name.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

int OpenDirectory(const fs::path& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw NodeDirectoryError("cannot open directory " + dir.string() + ": " + Why());
    return fd;
}

}  // namespace

NodeDirectory NodeDirectory::Claim(int parentFd, const fs::path& parent, const std::string& name,
                                   std::chrono::milliseconds wait) {
    const fs::path path = parent / name;
    if (mkdirat(parentFd, name.c_str(), 0755) != 0 && errno != EEXIST) {
        throw NodeDirectoryError("cannot make node directory " + path.string() + ": " + Why() +
                                 "; the door directory must be writable by the board");
    }
    struct stat st {};
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        throw NodeDirectoryError(
            "node directory " + path.string() + " is " +
            (S_ISLNK(st.st_mode) ? "a symbolic link" : "not a directory") +
            ": it is refused; remove it and the launcher makes a fresh directory");
    }
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throw NodeDirectoryError("cannot open node directory " + path.string() + ": " + Why());
    }
    NodeDirectory node(path, fd);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            throw NodeDirectoryError("cannot lock node directory " + path.string() + ": " + Why());
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw NodeBusyError("node directory " + path.string() +
                                " is in use by another caller's door: give each caller a node "
                                "of its own");
        }
        std::this_thread::sleep_for(LockPollInterval);
    }
    return node;
}

NodeDirectory NodeDirectory::ForNode(const fs::path& doorDir, long node,
                                     std::chrono::milliseconds wait) {
    const int parent = OpenDirectory(doorDir);
    try {
        NodeDirectory claimed = Claim(parent, doorDir, "node" + std::to_string(node), wait);
        close(parent);
        return claimed;
    } catch (...) {
        close(parent);
        throw;
    }
}

NodeDirectory NodeDirectory::At(const fs::path& dir, std::chrono::milliseconds wait) {
    fs::path full = fs::absolute(dir).lexically_normal();
    if (full.filename().empty()) full = full.parent_path();
    const std::string name = full.filename().string();
    if (name.empty() || name == "." || name == "..") {
        throw NodeDirectoryError("node directory " + dir.string() +
                                 " names no directory of its own");
    }
    const fs::path parent = full.parent_path();
    std::error_code error;
    fs::create_directories(parent, error);
    const int parentFd = OpenDirectory(parent);
    try {
        NodeDirectory claimed = Claim(parentFd, parent, name, wait);
        close(parentFd);
        return claimed;
    } catch (...) {
        close(parentFd);
        throw;
    }
}

NodeDirectory::NodeDirectory(NodeDirectory&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
}

NodeDirectory& NodeDirectory::operator=(NodeDirectory&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

NodeDirectory::~NodeDirectory() {
    if (fd_ >= 0) close(fd_);
}

void NodeDirectory::HoldAcrossExec() {
    const int flags = fcntl(fd_, F_GETFD);
    if (flags >= 0) fcntl(fd_, F_SETFD, flags & ~FD_CLOEXEC);
}

void NodeDirectory::LinkDoorFiles(const fs::path& doorDir) {
    std::error_code error;
    const fs::path source = fs::canonical(doorDir, error);
    if (error) {
        throw NodeDirectoryError("door directory " + doorDir.string() + ": " + error.message());
    }
    const int sourceFd = OpenDirectory(source);
    const std::vector<std::string> doorNames = NamesIn(sourceFd);
    for (const std::string& name : doorNames) {
        if (name.starts_with('.') || IsDropFileName(name)) continue;
        struct stat st {};
        if (fstatat(sourceFd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::string target = (source / name).string();
        struct stat here {};
        if (fstatat(fd_, name.c_str(), &here, AT_SYMLINK_NOFOLLOW) == 0) {
            // A real file is the sysop's per-node copy; a link already right stays.
            if (!S_ISLNK(here.st_mode) || LinkTargetAt(fd_, name) == target) continue;
        }
        // Made under a fresh name and renamed into place: never written through.
        std::string fresh;
        bool made = false;
        for (int tries = 0; !made && tries < NameTries; ++tries) {
            fresh = TemporaryName("link");
            made = symlinkat(target.c_str(), fd_, fresh.c_str()) == 0;
            if (!made && errno != EEXIST) break;
        }
        if (!made || renameat(fd_, fresh.c_str(), fd_, name.c_str()) != 0) {
            const std::string why = Why();
            if (made) unlinkat(fd_, fresh.c_str(), 0);
            close(sourceFd);
            throw NodeDirectoryError("cannot link " + name + " into " + path_.string() + ": " +
                                     why);
        }
    }
    close(sourceFd);
    for (const std::string& name : NamesIn(fd_)) {
        struct stat st {};
        const bool dangling = IsLinkAt(fd_, name) && fstatat(fd_, name.c_str(), &st, 0) != 0;
        if (dangling || IsLeftOver(name)) unlinkat(fd_, name.c_str(), 0);
    }
}

void NodeDirectory::WriteFile(std::string_view name, std::string_view content) {
    const std::string target(name);
    std::string fresh;
    int out = -1;
    for (int tries = 0; out < 0 && tries < NameTries; ++tries) {
        fresh = TemporaryName(target);
        out =
            openat(fd_, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        throw NodeDirectoryError("cannot write " + target + " in " + path_.string() + ": " + Why());
    }
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(out, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool closed = close(out) == 0;
    const bool written = done == content.size() && closed;
    if (!written || renameat(fd_, fresh.c_str(), fd_, target.c_str()) != 0) {
        const std::string why = written ? Why() : "the file could not be written in full";
        unlinkat(fd_, fresh.c_str(), 0);
        throw NodeDirectoryError("cannot write " + target + " in " + path_.string() + ": " + why);
    }
    const std::string folded = Upper(target);
    for (const std::string& other : NamesIn(fd_)) {
        if (other != target && Upper(other) == folded) unlinkat(fd_, other.c_str(), 0);
    }
}

}  // namespace tools
