#include "platform/host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace host {

HostFileStore::~HostFileStore() {
    for (int fd : open_)
        if (fd >= 0) ::close(fd);
}

bool HostFileStore::Known(int handle) const {
    if (handle < 0) return false;
    for (int fd : open_)
        if (fd == handle) return true;
    return false;
}

int HostFileStore::Open(std::string_view name) {
    const int handle = OpenFile(name);
    if (watcher_ != nullptr) {
        if (handle >= 0)
            watcher_->Opened(name, handle);
        else
            watcher_->OpenFailed(name);
    }
    return handle;
}

int HostFileStore::OpenFile(std::string_view name) {
    if (name.size() >= sizeof found_) return -1;
    int* slot = nullptr;
    for (int& fd : open_)
        if (fd < 0) slot = &fd;
    if (slot == nullptr) return -1;
    // The name as given is tried first, so that the directory is read only when its
    // spelling differs from the program's.
    name.copy(found_, name.size());
    found_[name.size()] = '\0';
    // Non-blocking so that a FIFO of that name cannot hang the open; it is refused below.
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(found_, flags);
    if (fd < 0 && errno == ENOENT && FindCaseless(".", name, found_)) fd = ::open(found_, flags);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    *slot = fd;
    return fd;
}

int HostFileStore::Read(int handle, std::uint8_t* buffer, std::size_t count) {
    if (!Known(handle)) return -1;
    // DOS reads at most 64 KB less one at a time; the run time asks for far less.
    if (count > 0xFFFF) count = 0xFFFF;
    ssize_t n;
    do n = ::read(handle, buffer, count);
    while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

void HostFileStore::Close(int handle) {
    for (int& fd : open_)
        if (fd == handle && fd >= 0) {
            if (watcher_ != nullptr) watcher_->Closed(fd);
            ::close(fd);
            fd = -1;
        }
}

}  // namespace host
