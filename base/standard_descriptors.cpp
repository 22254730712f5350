#include "base/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace base {

void OpenStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) continue;
        if (errno != EBADF) {
            throw std::system_error(errno, std::generic_category(),
                                    "cannot look at descriptor " + std::to_string(fd));
        }
        // The lowest free number, which the ones before it being open makes this one; kept
        // across exec, as a standard descriptor is.
        const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (opened < 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "descriptor " + std::to_string(fd) +
                                        " is closed and /dev/null cannot be opened in its place");
        }
        if (opened != fd) {
            const bool moved = ::dup2(opened, fd) == fd;
            const int error = errno;
            (void)::close(opened);
            if (!moved) {
                throw std::system_error(error, std::generic_category(),
                                        "cannot put /dev/null on descriptor " + std::to_string(fd));
            }
        }
    }
}

}  // namespace base
