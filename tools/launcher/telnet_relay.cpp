#include "tools/launcher/telnet_relay.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "tools/common/events/loop.h"

namespace tools {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A door whose caller has gone gets this long to run out before it is ended.
constexpr auto RunOutLimit = std::chrono::seconds(10);
// What the door sent last gets this long to reach a caller who is still there.
constexpr auto LastWordsLimit = std::chrono::seconds(5);
constexpr milliseconds Round{200};
// A write to a pipe or terminal after POLLOUT takes this much without blocking.
constexpr std::size_t PlainWriteLimit = 512;

enum class Io { Data, Wait, Closed };

// Reads into `into` (a scratch string, reused).
Io ReadSome(int fd, std::string& into) {
    char buffer[TelnetFilter::ChunkLimit];
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == ENOTSOCK) n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.assign(buffer, static_cast<std::size_t>(n));
        return Io::Data;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Io::Wait;
    return Io::Closed;
}

Io WriteSome(int fd, ByteQueue& from) {
    const std::string_view bytes = from.Front();
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK)
        n = write(fd, bytes.data(),
                  bytes.size() < PlainWriteLimit ? bytes.size() : PlainWriteLimit);
    if (n >= 0) {
        from.Consume(static_cast<std::size_t>(n));
        return Io::Data;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Io::Wait;
    return Io::Closed;
}

class Relay {
  public:
    Relay(const CallerLine& line, DoorProcess& door, const TelnetSettings& settings,
          const RelaySignals& signals)
        : line_(line), door_(door), filter_(settings), signals_(signals) {}

    int Run();

  private:
    void Watch();
    void FromCaller();
    void ToCaller();
    void FromDoor();
    void ToDoor();
    void CallerGone();
    void CloseDoorLine();
    void Reap();

    CallerLine line_;
    DoorProcess& door_;
    TelnetFilter filter_;
    const RelaySignals& signals_;
    EventLoop loop_;
    std::string chunk_;
    bool callerOpen_ = true;
    bool doorOpen_ = true;  // the door's side of the line still sends
    bool terminated_ = false;
    Clock::time_point runOutEnds_ = Clock::time_point::max();
};

void Relay::CloseDoorLine() {
    if (door_.Line() >= 0) {
        loop_.Forget(door_.Line());
        door_.CloseLine();
    }
    doorOpen_ = false;
}

void Relay::CallerGone() {
    if (!callerOpen_) return;
    callerOpen_ = false;
    filter_.ToDoor().Clear();
    filter_.ToPeer().Clear();
    // As a dropped line: the door's reads end, its writes fail, and it hears of it at once.
    CloseDoorLine();
    door_.Signal(SIGHUP);
    runOutEnds_ = Clock::now() + RunOutLimit;
}

void Relay::FromCaller() {
    if (!callerOpen_ || !filter_.CanTakeFromPeer()) return;
    const Io got = ReadSome(line_.in, chunk_);
    if (got == Io::Data) filter_.FromPeer(chunk_);
    if (got == Io::Closed || filter_.Failed()) CallerGone();
}

void Relay::ToCaller() {
    if (callerOpen_ && !filter_.ToPeer().Empty() &&
        WriteSome(line_.out, filter_.ToPeer()) == Io::Closed)
        CallerGone();
}

void Relay::FromDoor() {
    if (!doorOpen_ || !filter_.CanTakeFromDoor()) return;
    const Io got = ReadSome(door_.Line(), chunk_);
    if (got == Io::Data && callerOpen_) filter_.FromDoor(chunk_);
    if (got == Io::Closed) doorOpen_ = false;
}

void Relay::ToDoor() {
    if (door_.Line() >= 0 && !filter_.ToDoor().Empty() &&
        WriteSome(door_.Line(), filter_.ToDoor()) == Io::Closed)
        filter_.ToDoor().Clear();
}

// What each descriptor is polled for follows the queues, so that neither side is read
// while the other cannot take more. One wanted for nothing is not polled at all: poll
// reports a hang-up whatever it was asked, and would report it on every round.
void Relay::Watch() {
    const auto set = [&](int fd, short events) {
        if (fd < 0) return;
        if (events == 0) {
            if (loop_.IsWatched(fd)) loop_.Forget(fd);
        } else if (!loop_.IsWatched(fd)) {
            loop_.Watch(fd, events, [this, fd](short revents) {
                if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    if (fd == line_.in) FromCaller();
                    if (fd == door_.Line()) FromDoor();
                }
                if ((revents & (POLLOUT | POLLERR)) != 0) {
                    if (fd == line_.out) ToCaller();
                    if (fd == door_.Line()) ToDoor();
                }
            });
        } else {
            loop_.SetEvents(fd, events);
        }
    };
    const short callerIn =
        callerOpen_ && filter_.CanTakeFromPeer() ? static_cast<short>(POLLIN) : short{0};
    const short callerOut =
        callerOpen_ && !filter_.ToPeer().Empty() ? static_cast<short>(POLLOUT) : short{0};
    if (line_.in == line_.out) {
        set(line_.in, static_cast<short>(callerIn | callerOut));
    } else {
        set(line_.in, callerIn);
        set(line_.out, callerOut);
    }
    if (door_.Line() >= 0) {
        const short doorIn =
            doorOpen_ && filter_.CanTakeFromDoor() ? static_cast<short>(POLLIN) : short{0};
        const short doorOut = !filter_.ToDoor().Empty() ? static_cast<short>(POLLOUT) : short{0};
        set(door_.Line(), static_cast<short>(doorIn | doorOut));
    }
}

void Relay::Reap() {
    door_.CheckEnded();
}

int Relay::Run() {
    // A door may write its last screen and end before that screen is read from its line:
    // the line is read to its end after the door has gone too, for a while at most (a child
    // the door left behind could hold it open).
    auto lastWordsEnd = Clock::time_point::max();
    while (door_.Running() || (doorOpen_ && callerOpen_ && Clock::now() < lastWordsEnd)) {
        if (signals_.hangUp != 0) CallerGone();
        if (signals_.terminate != 0 && !terminated_) {
            terminated_ = true;
            door_.Signal(SIGTERM);
            runOutEnds_ = std::min(runOutEnds_, Clock::now() + RunOutLimit);
        }
        if (Clock::now() >= runOutEnds_) {
            door_.Signal(SIGKILL);
            runOutEnds_ = Clock::time_point::max();
        }
        Watch();
        loop_.RunOnce(Round);
        // The door's end of the line closed: it has ended, or is about to.
        if (!doorOpen_ && door_.Line() >= 0 && filter_.ToDoor().Empty()) CloseDoorLine();
        Reap();
        if (!door_.Running() && lastWordsEnd == Clock::time_point::max())
            lastWordsEnd = Clock::now() + LastWordsLimit;
    }
    // Whatever the door said last, if the caller is still there to take it.
    const auto until = Clock::now() + LastWordsLimit;
    while (callerOpen_ && !filter_.ToPeer().Empty() && Clock::now() < until) {
        pollfd out{line_.out, POLLOUT, 0};
        if (poll(&out, 1, static_cast<int>(Round.count())) > 0) ToCaller();
        if (signals_.hangUp != 0) break;
    }
    for (const int fd : {line_.in, line_.out})
        if (loop_.IsWatched(fd)) loop_.Forget(fd);
    close(line_.in);
    if (line_.out != line_.in) close(line_.out);
    return door_.Status();
}

}  // namespace

int RelayTelnetCall(const CallerLine& line, DoorProcess& door, const TelnetSettings& settings,
                    const RelaySignals& signals) {
    Relay relay(line, door, settings, signals);
    return relay.Run();
}

}  // namespace tools
