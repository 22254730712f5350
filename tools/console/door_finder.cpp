#include "tools/console/door_finder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/directory_names.h"
#include "base/unique_fd.h"
#include "platform/host/clock.h"
#include "platform/screen.h"

namespace tools {

namespace {

bool FillAddress(const std::string& path, sockaddr_un& address) {
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// One door being asked.
struct Asking {
    std::size_t index = 0;
    base::UniqueFd fd;
    std::int64_t until = 0;
};

// Takes what the door has sent (a few messages a look, so that none can keep the others
// waiting); true once it has said all that was asked, or cannot.
bool TakeAnswer(int fd, bool screenToo, std::vector<std::uint8_t>& buffer, LocalScreen& screen,
                DoorAnswer& answer) {
    for (int taken = 0; taken < 8; ++taken) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        if (n <= 0) return true;
        const std::span<const std::uint8_t> got(buffer.data(), static_cast<std::size_t>(n));
        if (!answer.hello) {
            answer.hello = host::DecodeHello(got);
            // Not a door's console, or all that was asked.
            if (!answer.hello || !screenToo) return true;
            continue;
        }
        if (host::ConsoleScreen::Give(got, screen)) {
            answer.status = ReadStatusBar(screen);
            return true;
        }
        if (host::DecodeBye(got)) return true;
    }
    return false;
}

}  // namespace

FoundDoors FindDoorSockets() {
    FoundDoors found;
    const host::ConsoleLook look =
        host::ConsoleDirectoriesToLookIn(host::ConsolePlacesFromEnvironment());
    found.notes = look.notes;
    for (const std::string& dir : look.dirs) {
        found.looked.push_back(dir);
        host::RemoveStaleSockets(dir, 0);
        const base::UniqueFd fd(
            ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.Valid()) continue;
        std::vector<std::string> names;
        try {
            names = base::NamesIn(fd.Get());
        } catch (const std::system_error&) {
            continue;
        }
        for (const std::string& entry : names) {
            const auto name = host::ConsoleSocketName::Parse(entry);
            if (name) found.sockets.push_back({dir + "/" + entry, *name});
        }
    }
    std::sort(
        found.sockets.begin(), found.sockets.end(), [](const DoorSocket& a, const DoorSocket& b) {
            return a.name.node != b.name.node ? a.name.node < b.name.node : a.name.pid < b.name.pid;
        });
    return found;
}

std::vector<DoorAnswer> AskDoors(const std::vector<DoorSocket>& doors, bool screenToo) {
    std::vector<DoorAnswer> answers(doors.size());
    std::vector<Asking> asking;
    std::vector<std::uint8_t> buffer(host::ConsoleMessageMostSize + 1);
    LocalScreen screen;
    const std::int64_t end = host::MonotonicMs() + AskAllMs;
    std::size_t next = 0;
    for (;;) {
        std::int64_t now = host::MonotonicMs();
        // A connection that is refused, or waits in a full queue, is no answer: never waited for.
        while (asking.size() < AskedAtOnce && next < doors.size() && now < end) {
            const std::size_t index = next++;
            base::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            sockaddr_un address{};
            if (!fd.Valid() || !FillAddress(doors[index].path, address) ||
                ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                    0)
                continue;
            asking.push_back({index, std::move(fd), std::min(now + AskEachMs, end)});
        }
        if (asking.empty()) break;
        std::vector<pollfd> fds;
        std::int64_t soonest = end;
        for (const Asking& a : asking) {
            fds.push_back(pollfd{a.fd.Get(), POLLIN, 0});
            soonest = std::min(soonest, a.until);
        }
        const int ready = ::poll(fds.data(), fds.size(),
                                 static_cast<int>(std::max<std::int64_t>(soonest - now, 0)));
        if (ready < 0 && errno != EINTR) break;
        now = host::MonotonicMs();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < asking.size(); ++i) {
            Asking& a = asking[i];
            const bool done = (fds[i].revents != 0 && TakeAnswer(a.fd.Get(), screenToo, buffer,
                                                                 screen, answers[a.index])) ||
                              now >= a.until;
            if (!done) asking[kept++] = std::move(a);
        }
        asking.resize(kept);
    }
    return answers;
}

std::string RefusedSocket(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    const host::DirectoryVerdict verdict =
        host::JudgeConsoleDirectory(dir.empty() ? "." : dir, ::geteuid());
    if (verdict.trust == host::DirectoryTrust::Trusted) return std::string();
    std::string why = "will not attach to " + path + ": " + host::DescribeVerdict(dir, verdict);
    if (verdict.trust == host::DirectoryTrust::OtherOwner)
        why += "; run mervano-console as that user";
    return why;
}

int ConnectToDoor(const std::string& path) {
    sockaddr_un address{};
    if (!FillAddress(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A door whose queue of connections is full makes connect wait; not for long.
    const timeval patience{2, 0};
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace tools
