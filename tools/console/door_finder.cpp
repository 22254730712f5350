#include "tools/console/door_finder.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/clock.h"
#include "platform/screen.h"

namespace tools {

std::vector<DoorSocket> FindDoorSockets(std::vector<std::string>* looked) {
    std::vector<DoorSocket> found;
    for (const std::string& dir : host::ConsoleDirectoryCandidates()) {
        if (!host::IsPrivateDirectory(dir, true)) continue;
        if (looked != nullptr) looked->push_back(dir);
        host::RemoveStaleSockets(dir, 0);
        DIR* d = ::opendir(dir.c_str());
        if (d == nullptr) continue;
        while (const dirent* entry = ::readdir(d)) {
            const auto name = host::ConsoleSocketName::Parse(entry->d_name);
            if (name) found.push_back({dir + "/" + entry->d_name, *name});
        }
        ::closedir(d);
    }
    std::sort(found.begin(), found.end(), [](const DoorSocket& a, const DoorSocket& b) {
        return a.name.node != b.name.node ? a.name.node < b.name.node : a.name.pid < b.name.pid;
    });
    return found;
}

int ConnectToDoor(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A door whose queue of connections is full makes connect wait; not for long.
    const timeval patience{2, 0};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

DoorAnswer AskDoor(const std::string& path, int timeoutMs) {
    DoorAnswer answer;
    const int fd = ConnectToDoor(path);
    if (fd < 0) return answer;
    const std::int64_t until = host::MonotonicMs() + timeoutMs;
    std::vector<std::uint8_t> message(host::ConsoleScreen::Size + 1);
    LocalScreen screen;
    for (;;) {
        const std::int64_t left = until - host::MonotonicMs();
        pollfd pfd{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) break;
        const ssize_t n = ::recv(fd, message.data(), message.size(), MSG_DONTWAIT);
        if (n <= 0) break;
        const std::span<const std::uint8_t> got(message.data(), static_cast<std::size_t>(n));
        if (!answer.hello) {
            answer.hello = host::DecodeHello(got);
            if (!answer.hello) break;  // not a door's console
            continue;
        }
        if (host::ConsoleScreen::Give(got, screen)) {
            answer.status = ReadStatusBar(screen);
            break;
        }
        if (host::DecodeBye(got)) break;
    }
    ::close(fd);
    return answer;
}

}  // namespace tools
