// A file a program is given to read (a board's drop file, the sysop's table, the web page's
// files): opened without waiting, so that a FIFO or a device cannot hold the program at the
// open, and taken only when it is a regular file, before a byte of it is read. Reads are
// bounded.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "base/unique_fd.h"

namespace base {

// A file that cannot be read as asked. what() is "<path>: <Detail()>"; a program builds its
// own line for the sysop from Cause() and Detail().
class FileReadError : public std::runtime_error {
  public:
    enum class Cause { CannotOpen, NotRegular, TooLarge, CannotRead };

    FileReadError(Cause cause, const std::string& path, std::string detail, int error);
    Cause Why() const { return cause_; }
    // The system's words for CannotOpen and CannotRead ("Permission denied"), what stands
    // there for NotRegular ("a FIFO"), the bound for TooLarge ("larger than 64 KB").
    const std::string& Detail() const { return detail_; }
    // errno for CannotOpen and CannotRead, 0 otherwise.
    int Error() const { return error_; }

  private:
    Cause cause_;
    std::string detail_;
    int error_;
};

// What stands where a regular file was wanted: "a FIFO", "a device", "a socket", "a
// directory", "a symbolic link", or "not a regular file".
std::string KindOfFile(mode_t mode);

// A bound in words: "8 MB", "64 KB", "700 bytes".
std::string SizeInWords(std::size_t bytes);

// Opens `path` (relative to the directory open as `dirFd`, or AT_FDCWD) for reading, with
// `extraFlags` besides (O_NOFOLLOW, say); FileReadError unless it is a regular file of at
// most `limit` bytes.
UniqueFd OpenRegularFile(int dirFd, const std::string& path, std::size_t limit, int extraFlags = 0);

// The rest of `fd`, at most `limit` bytes; FileReadError (TooLarge, or CannotRead) naming
// `path` otherwise.
std::string ReadAtMost(int fd, std::size_t limit, const std::string& path);

// OpenRegularFile, then ReadAtMost: the whole file, which grew past `limit` meanwhile only
// as a FileReadError.
std::string ReadRegularFile(int dirFd, const std::string& path, std::size_t limit,
                            int extraFlags = 0);

}  // namespace base
