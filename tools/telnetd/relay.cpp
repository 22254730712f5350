#include "tools/telnetd/relay.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "tools/common/telnet_filter.h"

namespace tools {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t Chunk = TelnetFilter::ChunkLimit;
// After the client is gone the door runs out on its own; after the door is gone the client
// gets its last bytes. Neither may hold the server longer than this.
constexpr auto WindDown = std::chrono::seconds(10);

enum class Io { Data, Wait, Closed };

Io ReadSome(int fd, std::string& into) {
    char buffer[Chunk];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.assign(buffer, static_cast<std::size_t>(n));
        return Io::Data;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Io::Wait;
    return Io::Closed;
}

Io WriteSome(int fd, ByteQueue& from) {
    const std::string_view bytes = from.Front();
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
        from.Consume(static_cast<std::size_t>(n));
        return Io::Data;
    }
    if (errno == EAGAIN || errno == EINTR) return Io::Wait;
    return Io::Closed;
}

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
}

}  // namespace

void RelaySession(int client, DoorProcess& door, const volatile std::sig_atomic_t& stop) {
    TelnetFilter link;
    const int line = door.Line();
    bool clientOpen = true;
    bool doorInputOpen = true;
    Clock::time_point windDown = Clock::time_point::max();
    std::string chunk;

    const auto loseClient = [&] {
        clientOpen = false;
        link.ToPeer().Clear();
        link.ToDoor().Clear();
        door.CloseInput();
        doorInputOpen = false;
        windDown = Clock::now() + WindDown;
    };

    for (;;) {
        if (clientOpen && (stop || link.Failed())) loseClient();
        if (Clock::now() >= windDown) return;

        pollfd fds[2] = {{client, 0, 0}, {line, 0, 0}};
        if (clientOpen) {
            if (link.CanTakeFromPeer()) fds[0].events |= POLLIN;
            if (!link.ToPeer().Empty()) fds[0].events |= POLLOUT;
        }
        if (link.CanTakeFromDoor()) fds[1].events |= POLLIN;
        if (doorInputOpen && !link.ToDoor().Empty()) fds[1].events |= POLLOUT;
        const int timeout =
            windDown == Clock::time_point::max() ? 1000 : MillisecondsUntil(windDown);
        if (poll(fds, 2, timeout) < 0 && errno != EINTR) return;

        if (clientOpen && (fds[0].revents & POLLOUT) != 0 &&
            WriteSome(client, link.ToPeer()) == Io::Closed) {
            loseClient();
        }
        if (clientOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const Io got = ReadSome(client, chunk);
            if (got == Io::Data) link.FromPeer(chunk);
            if (got == Io::Closed) loseClient();
        }
        if (doorInputOpen && (fds[1].revents & POLLOUT) != 0 &&
            WriteSome(line, link.ToDoor()) == Io::Closed) {
            doorInputOpen = false;
        }
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const Io got = ReadSome(line, chunk);
            if (got == Io::Data && clientOpen) link.FromDoor(chunk);
            if (got == Io::Closed) break;
        }
    }

    // The door is done: hand the client what it still has coming, then let it go.
    const auto deadline = Clock::now() + WindDown;
    while (clientOpen && !link.ToPeer().Empty() && Clock::now() < deadline) {
        pollfd out = {client, POLLOUT, 0};
        if (poll(&out, 1, MillisecondsUntil(deadline)) < 0 && errno != EINTR) return;
        if ((out.revents & (POLLOUT | POLLERR | POLLHUP)) != 0 &&
            WriteSome(client, link.ToPeer()) == Io::Closed) {
            return;
        }
    }
}

}  // namespace tools
