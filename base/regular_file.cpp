#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace base {

namespace {

constexpr std::size_t ReadChunk = 64 * 1024;
constexpr std::size_t Kilo = 1024;

FileReadError SystemFault(FileReadError::Cause cause, const std::string& path, int error) {
    return FileReadError(cause, path, std::strerror(error), error);
}

FileReadError TooLarge(const std::string& path, std::size_t limit) {
    return FileReadError(FileReadError::Cause::TooLarge, path, "larger than " + SizeInWords(limit),
                         0);
}

}  // namespace

FileReadError::FileReadError(Cause cause, const std::string& path, std::string detail, int error)
    : std::runtime_error(path + ": " + detail),
      cause_(cause),
      detail_(std::move(detail)),
      error_(error) {}

std::string KindOfFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

std::string SizeInWords(std::size_t bytes) {
    if (bytes >= Kilo * Kilo && bytes % (Kilo * Kilo) == 0)
        return std::to_string(bytes / Kilo / Kilo) + " MB";
    if (bytes >= Kilo && bytes % Kilo == 0) return std::to_string(bytes / Kilo) + " KB";
    return std::to_string(bytes) + " bytes";
}

UniqueFd OpenRegularFile(int dirFd, const std::string& path, std::size_t limit, int extraFlags) {
    // Non-blocking: an open of a FIFO would otherwise wait for a writer, for ever.
    UniqueFd fd(
        ::openat(dirFd, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags));
    if (!fd.Valid()) {
        // O_NOFOLLOW refuses a link with ELOOP: it stands where a file should.
        if (errno == ELOOP && (extraFlags & O_NOFOLLOW) != 0) {
            throw FileReadError(FileReadError::Cause::NotRegular, path, KindOfFile(S_IFLNK), 0);
        }
        throw SystemFault(FileReadError::Cause::CannotOpen, path, errno);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw SystemFault(FileReadError::Cause::CannotRead, path, errno);
    if (!S_ISREG(st.st_mode)) {
        throw FileReadError(FileReadError::Cause::NotRegular, path, KindOfFile(st.st_mode), 0);
    }
    if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > limit) throw TooLarge(path, limit);
    return fd;
}

std::string ReadAtMost(int fd, std::size_t limit, const std::string& path) {
    std::string contents;
    char buffer[ReadChunk];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SystemFault(FileReadError::Cause::CannotRead, path, errno);
        if (n == 0) return contents;
        if (contents.size() + static_cast<std::size_t>(n) > limit) throw TooLarge(path, limit);
        contents.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string ReadRegularFile(int dirFd, const std::string& path, std::size_t limit, int extraFlags) {
    const UniqueFd fd = OpenRegularFile(dirFd, path, limit, extraFlags);
    return ReadAtMost(fd.Get(), limit, path);
}

}  // namespace base
