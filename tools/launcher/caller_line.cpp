#include "tools/launcher/caller_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tools {

bool TakeCallerHandle(int handle, std::string& error) {
    if (fcntl(handle, F_GETFD) < 0) {
        error = "comm handle " + std::to_string(handle) + " is not open: " + std::strerror(errno);
        return false;
    }
    // The door waits in poll and takes a failed write for a lost carrier.
    const int flags = fcntl(handle, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
    for (const int target : {STDIN_FILENO, STDOUT_FILENO}) {
        if (handle != target && dup2(handle, target) < 0) {
            error =
                "cannot move comm handle " + std::to_string(handle) + ": " + std::strerror(errno);
            return false;
        }
    }
    if (handle > STDERR_FILENO) close(handle);
    return true;
}

}  // namespace tools
