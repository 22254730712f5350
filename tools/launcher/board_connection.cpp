#include "tools/launcher/board_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/common/options/command_line.h"

namespace tools {
namespace {

bool SplitHostPort(const std::string& hostPort, std::string& host, std::string& port) {
    const std::size_t colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon + 1);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    }
    long number = 0;
    return ParseCount(port, 65535, number) && number > 0;
}

// One address: the connected socket, or -1 with errno set.
int ConnectOne(const addrinfo& address) {
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    pollfd pfd{fd, POLLOUT, 0};
    int ready;
    do ready = poll(&pfd, 1, static_cast<int>(ConnectPatience.count()));
    while (ready < 0 && errno == EINTR);
    int error = ready == 0 ? ETIMEDOUT : ready < 0 ? errno : 0;
    socklen_t size = sizeof error;
    if (ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    // The door takes a blocking line; keys and echoes go out at once.
    const int flags = error == 0 ? fcntl(fd, F_GETFL) : -1;
    const int on = 1;
    if (error == 0 && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
                       setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)) {
        error = errno;
    }
    if (error != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

int ConnectToBoard(const std::string& hostPort) {
    std::string host;
    std::string port;
    if (!SplitHostPort(hostPort, host, port)) {
        throw BoardConnectionError("--connect " + hostPort +
                                   ": give HOST:PORT, a port from 1 to 65535");
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); status != 0) {
        throw BoardConnectionError("cannot find the board at " + hostPort + ": " +
                                   gai_strerror(status));
    }
    int fd = -1;
    int lastError = 0;
    for (const addrinfo* address = found; address != nullptr && fd < 0;
         address = address->ai_next) {
        fd = ConnectOne(*address);
        if (fd < 0) lastError = errno;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        throw BoardConnectionError("cannot connect to the board at " + hostPort + ": " +
                                   std::strerror(lastError) +
                                   "; it listens only while it waits for this door");
    }
    return fd;
}

}  // namespace tools
