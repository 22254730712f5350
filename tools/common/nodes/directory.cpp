#include "tools/common/nodes/directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/caseless_name.h"
#include "base/directory_names.h"
#include "base/replace_file.h"
#include "base/unique_fd.h"
#include "tools/common/dropfile/reader.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds LockPollInterval{20};

std::string Why() {
    return std::strerror(errno);
}

// The names in the node's directory; NodeDirectoryError when it cannot be read.
std::vector<std::string> NamesIn(int dirFd, const fs::path& path) {
    try {
        return base::NamesIn(dirFd);
    } catch (const std::system_error& fault) {
        throw NodeDirectoryError("cannot read directory " + path.string() + ": " +
                                 fault.code().message());
    }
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

base::UniqueFd OpenDirectory(const fs::path& dir) {
    base::UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid()) {
        throw NodeDirectoryError("cannot open directory " + dir.string() + ": " + Why());
    }
    return fd;
}

// Removes `name` from the node; one already gone is as good.
void RemoveAt(int dirFd, const std::string& name, const fs::path& path) {
    if (unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
        throw NodeDirectoryError("cannot remove " + name + " from " + path.string() + ": " + Why());
    }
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
    base::UniqueFd fd(
        openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) {
        throw NodeDirectoryError("cannot open node directory " + path.string() + ": " + Why());
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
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
    return NodeDirectory(path, std::move(fd));
}

NodeDirectory NodeDirectory::ForNode(const fs::path& doorDir, long node,
                                     std::chrono::milliseconds wait) {
    const base::UniqueFd parent = OpenDirectory(doorDir);
    return ForNode(parent.Get(), doorDir, node, wait);
}

NodeDirectory NodeDirectory::ForNode(int doorDirFd, const fs::path& doorDir, long node,
                                     std::chrono::milliseconds wait) {
    return Claim(doorDirFd, doorDir, "node" + std::to_string(node), wait);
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
    if (error) {
        throw NodeDirectoryError("cannot make directory " + parent.string() + ": " +
                                 error.message());
    }
    const base::UniqueFd parentFd = OpenDirectory(parent);
    return Claim(parentFd.Get(), parent, name, wait);
}

NodeDirectory::NodeDirectory(NodeDirectory&& other) noexcept = default;
NodeDirectory& NodeDirectory::operator=(NodeDirectory&& other) noexcept = default;
NodeDirectory::~NodeDirectory() = default;

void NodeDirectory::HoldAcrossExec() {
    const int flags = fcntl(fd_.Get(), F_GETFD);
    if (flags < 0 || fcntl(fd_.Get(), F_SETFD, flags & ~FD_CLOEXEC) != 0) {
        throw NodeDirectoryError("cannot keep node directory " + path_.string() +
                                 " locked for the door: " + Why());
    }
}

void NodeDirectory::LinkDoorFiles(const fs::path& doorDir) {
    std::error_code error;
    const fs::path source = fs::canonical(doorDir, error);
    if (error) {
        throw NodeDirectoryError("door directory " + doorDir.string() + ": " + error.message());
    }
    const base::UniqueFd sourceFd = OpenDirectory(source);
    for (const std::string& name : NamesIn(sourceFd.Get(), source)) {
        if (name.starts_with('.') || IsDropFileName(name)) continue;
        struct stat st {};
        if (fstatat(sourceFd.Get(), name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::string target = (source / name).string();
        struct stat here {};
        if (fstatat(Fd(), name.c_str(), &here, AT_SYMLINK_NOFOLLOW) == 0) {
            // A real file is the sysop's per-node copy; a link already right stays.
            if (!S_ISLNK(here.st_mode) || LinkTargetAt(Fd(), name) == target) continue;
        }
        try {
            base::ReplaceLinkAt(Fd(), name, target);
        } catch (const std::system_error& fault) {
            throw NodeDirectoryError("cannot link " + name + " into " + path_.string() + ": " +
                                     fault.code().message());
        }
    }
    for (const std::string& name : NamesIn(Fd(), path_)) {
        struct stat st {};
        const bool dangling = IsLinkAt(Fd(), name) && fstatat(Fd(), name.c_str(), &st, 0) != 0;
        // Under the node's lock, a temporary is one a launch that died left.
        if (dangling || base::IsTemporaryName(name)) RemoveAt(Fd(), name, path_);
    }
}

void NodeDirectory::CheckWritable() {
    // As much as a drop file needs, under a name that the next call clears away should this
    // one be killed before it removes it.
    const std::string name = base::TemporaryNameFor("DOOR.SYS");
    const std::string trial(512, ' ');
    int error = 0;
    base::UniqueFd file(
        openat(Fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Valid()) {
        for (std::size_t done = 0; error == 0 && done < trial.size();) {
            const ssize_t n = write(file.Get(), trial.data() + done, trial.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n == 0) {
                error = ENOSPC;
            } else if (errno != EINTR) {
                error = errno;
            }
        }
        if (!file.Close() && error == 0) error = errno;
        RemoveAt(Fd(), name, path_);
    } else {
        error = errno;
    }
    if (error != 0) {
        throw NodeDirectoryError("cannot write in node directory " + path_.string() + ": " +
                                 std::strerror(error) +
                                 "; it must be writable by the user the door runs as, on a "
                                 "disk with room");
    }
}

void NodeDirectory::WriteFile(std::string_view name, std::string_view content) {
    try {
        base::ReplaceFileAt(Fd(), name, content, 0600);
    } catch (const std::system_error& fault) {
        throw NodeDirectoryError("cannot write " + std::string(name) + " in " + path_.string() +
                                 ": " + fault.code().message());
    }
    for (const std::string& other : NamesIn(Fd(), path_)) {
        if (other != name && base::SameCaseless(other, name)) RemoveAt(Fd(), other, path_);
    }
}

}  // namespace tools
