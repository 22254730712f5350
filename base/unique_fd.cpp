#include "base/unique_fd.h"

#include <unistd.h>

namespace base {

void UniqueFd::Reset(int fd) {
    // A descriptor dropped this way was only read, or its writes were already answered for
    // by Close: a failure of close has nothing left to report.
    if (fd_ >= 0 && fd_ != fd) (void)::close(fd_);
    fd_ = fd;
}

bool UniqueFd::Close() {
    if (fd_ < 0) return true;
    // Linux frees the descriptor even when close fails: it is never closed twice.
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}

}  // namespace base
