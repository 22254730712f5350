#include "base/replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "base/unique_fd.h"

namespace base {

namespace {

constexpr std::size_t RandomBytes = 6;
constexpr std::size_t SuffixDigits = 2 * RandomBytes;
// A temporary name that is taken already is followed by another; past this many something
// other than chance is at work.
constexpr int NameTries = 100;
// What of the name a temporary keeps, with room for the dot before, the dot after and the
// digits.
constexpr std::size_t NameRoom = NAME_MAX - 2 - SuffixDigits;

[[noreturn]] void Fail(std::string_view name) {
    throw std::system_error(errno, std::generic_category(), std::string(name));
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Makes the temporary with `make` (0, or -1 with errno set) under fresh names until one is
// free; the name made, or std::system_error.
template <typename Make>
std::string MakeTemporary(std::string_view name, Make make) {
    for (int tries = 0; tries < NameTries; ++tries) {
        std::string temporary = TemporaryNameFor(name);
        if (make(temporary) == 0) return temporary;
        if (errno != EEXIST) break;
    }
    Fail(name);
}

// Renames the temporary over `name`; on failure it goes, and std::system_error.
void PutInPlace(int dirFd, const std::string& temporary, std::string_view name) {
    const std::string target(name);
    if (::renameat(dirFd, temporary.c_str(), dirFd, target.c_str()) == 0) return;
    const int error = errno;
    (void)::unlinkat(dirFd, temporary.c_str(), 0);
    errno = error;
    Fail(name);
}

}  // namespace

std::string TemporaryNameFor(std::string_view name) {
    unsigned char bytes[RandomBytes] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No randomness to be had yet: a name from the clock and a count is as good, since
        // a name that is taken only costs another try.
        static std::atomic<unsigned> count{0};
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count() +
                         static_cast<long long>(count++) * 7919;
        std::memcpy(bytes, &now, sizeof bytes);
    }
    static constexpr char Hex[] = "0123456789abcdef";
    std::string temporary = "." + std::string(name.substr(0, NameRoom)) + ".";
    for (const unsigned char b : bytes) {
        temporary += Hex[b >> 4];
        temporary += Hex[b & 0x0F];
    }
    return temporary;
}

bool IsTemporaryName(std::string_view candidate) {
    if (candidate.size() < 2 + SuffixDigits || candidate.front() != '.') return false;
    const std::string_view suffix = candidate.substr(candidate.size() - SuffixDigits);
    for (const char c : suffix)
        if (!IsHexDigit(c)) return false;
    return candidate[candidate.size() - SuffixDigits - 1] == '.';
}

bool IsTemporaryNameFor(std::string_view candidate, std::string_view name) {
    return IsTemporaryName(candidate) &&
           candidate.substr(1, candidate.size() - 2 - SuffixDigits) == name.substr(0, NameRoom);
}

void ReplaceFileAt(int dirFd, std::string_view name, std::string_view contents, mode_t mode) {
    UniqueFd out;
    const std::string temporary = MakeTemporary(name, [&](const std::string& candidate) {
        out.Reset(::openat(dirFd, candidate.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
        return out.Valid() ? 0 : -1;
    });
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(out.Get(), contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // A disk that could not keep the file may say so only when it is closed.
    if (done != contents.size() || !out.Close()) {
        const int error = errno;
        out.Reset();
        (void)::unlinkat(dirFd, temporary.c_str(), 0);
        errno = error;
        Fail(name);
    }
    PutInPlace(dirFd, temporary, name);
}

void ReplaceLinkAt(int dirFd, std::string_view name, const std::string& target) {
    const std::string temporary = MakeTemporary(name, [&](const std::string& candidate) {
        return ::symlinkat(target.c_str(), dirFd, candidate.c_str());
    });
    PutInPlace(dirFd, temporary, name);
}

}  // namespace base
