#include "base/sysop_log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/escaped_text.h"

namespace base {
namespace {

constexpr int FacilityUser = 1 << 3;

// The traditional syslog header that journald and rsyslog both read on /dev/log.
std::string SyslogRecord(LogLevel level, std::string_view ident, std::string_view text) {
    char stamp[32] = "";
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) != nullptr)
        strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
    return "<" + std::to_string(FacilityUser | static_cast<int>(level)) + ">" + stamp + " " +
           std::string(ident) + "[" + std::to_string(getpid()) + "]: " + std::string(text);
}

void SendToSocket(const std::string& path, const std::string& record) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        const int fd = socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // A stream log reads records up to a NUL; a datagram is one record.
            const std::string bytes = type == SOCK_STREAM ? record + '\0' : record;
            const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            close(fd);
            if (sent >= 0) return;
            continue;
        }
        const int error = errno;
        close(fd);
        if (error != EPROTOTYPE) return;
    }
}

void WriteLine(int fd, const std::string& line) {
    std::size_t done = 0;
    // A standard error that stalls is given a moment, not the door's end.
    for (int tries = 0; done < line.size() && tries < 50; ++tries) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            poll(&pfd, 1, 20);
            continue;
        }
        return;
    }
}

}  // namespace

SysopLog::SysopLog(std::string ident, int errFd, std::string socketPath)
    : ident_(std::move(ident)), errFd_(errFd), socketPath_(std::move(socketPath)) {}

void SysopLog::Write(LogLevel level, std::string_view text) const {
    const std::string line = EscapedCut(text, LineLimit);
    if (!socketPath_.empty()) SendToSocket(socketPath_, SyslogRecord(level, ident_, line));
    if (errFd_ >= 0) WriteLine(errFd_, ident_ + ": " + line + "\n");
}

std::string SystemLogSocket() {
    const char* path = getenv("MERVANO_SYSLOG_SOCKET");
    return path != nullptr && path[0] == '/' ? path : SysopLog::SystemSocket;
}

bool SameOpenFile(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace base
