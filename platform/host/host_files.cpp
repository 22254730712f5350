#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

char FoldCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameCaseless(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

}  // namespace

std::string FindCaseless(const char* directory, std::string_view name) {
    DIR* dir = ::opendir(directory);
    if (dir == nullptr) return {};
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        if (!SameCaseless(candidate, name)) continue;
        if (candidate == name) {
            best.assign(candidate);
            break;
        }
        if (best.empty() || candidate < best) best.assign(candidate);
    }
    ::closedir(dir);
    return best;
}

HostFileStore::~HostFileStore() {
    for (int fd : open_) ::close(fd);
}

int HostFileStore::Open(std::string_view name) {
    const std::string found = FindCaseless(".", name);
    if (found.empty()) return -1;
    // Non-blocking so that a FIFO of that name cannot hang the open; it is refused below.
    const int fd = ::open(found.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    open_.insert(fd);
    return fd;
}

int HostFileStore::Read(int handle, std::uint8_t* buffer, std::size_t count) {
    if (open_.count(handle) == 0) return -1;
    // DOS reads at most 64 KB less one at a time; the run time asks for far less.
    if (count > 0xFFFF) count = 0xFFFF;
    ssize_t n;
    do n = ::read(handle, buffer, count);
    while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

void HostFileStore::Close(int handle) {
    if (open_.erase(handle) != 0) ::close(handle);
}

}  // namespace host
