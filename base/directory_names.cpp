#include "base/directory_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace base {

std::vector<std::string> NamesIn(int dirFd) {
    const auto fail = [] { throw std::system_error(errno, std::generic_category(), "readdir"); };
    // A copy for the stream to own; it shares the position with `dirFd`, which is why the
    // listing starts by rewinding.
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) fail();
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int error = errno;
        ::close(copy);
        errno = error;
        fail();
    }
    ::rewinddir(dir);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        errno = error;
        fail();
    }
    return names;
}

}  // namespace base
