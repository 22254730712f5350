#include "platform/host/console_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/host/clock.h"
#include "platform/host/console_place.h"
#include "platform/host/signals.h"

namespace host {

namespace {

// The socket's path where a fault handler can reach it: unlink is async-signal-safe.
char FaultPath[sizeof(sockaddr_un{}.sun_path)] = {};

void RemoveSocketOnFault() {
    if (FaultPath[0] != '\0') ::unlink(FaultPath);
}

bool SendMessage(int fd, const void* data, std::size_t size) {
    ssize_t n;
    do n = ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(size);
}

bool PeerAllowed(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::geteuid() || peer.uid == 0;
}

}  // namespace

ConsoleServer::~ConsoleServer() {
    Stop();
}

bool ConsoleServer::Start(const ConsoleHello& who, std::string& why, std::string& notice) {
    if (listen_ >= 0) return true;
    const ConsolePlaces places = ConsolePlacesFromEnvironment();
    const ConsoleDirectoryChoice choice = MakeConsoleDirectory(places);
    notice = choice.notice;
    if (choice.dir.empty()) {
        why =
            "no private directory for the console socket: make /run/mervano, owned by this "
            "user with mode 0700, or set XDG_RUNTIME_DIR";
        const DirectoryVerdict fallback = JudgeConsoleDirectory(places.Fallback(), places.user);
        if (fallback.trust != DirectoryTrust::Missing)
            why += " (" + DescribeVerdict(places.Fallback(), fallback) + ")";
        return false;
    }
    const std::string& dir = choice.dir;
    RemoveStaleSockets(dir, who.node);
    ConsoleHello hello = who;
    hello.pid = ::getpid();
    hello.startedAt = static_cast<std::int64_t>(::time(nullptr));
    hello_ = EncodeHello(hello);
    path_ = dir + "/" + ConsoleSocketName{who.node, hello.pid}.Text();

    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("cannot make the console socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    // A fault from the moment the socket exists removes it.
    std::memcpy(FaultPath, path_.c_str(), path_.size() + 1);
    SetFaultCleanup(RemoveSocketOnFault);
    // Owner-only from the moment it exists; the program has no other thread to mind.
    const mode_t mask = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(mask);
    if (bound != 0 || ::listen(fd, MostConsoles) != 0) {
        SetFaultCleanup(nullptr);
        FaultPath[0] = '\0';
        why = "cannot offer the console on " + path_ + ": " +
              std::strerror(bound != 0 ? bindError : errno);
        if (bound == 0) ::unlink(path_.c_str());
        ::close(fd);
        return false;
    }
    // A console that connects while the door is busy announces itself with SIGIO.
    ::fcntl(fd, F_SETOWN, ::getpid());
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_ASYNC);
    listen_ = fd;
    // The timer raises SIGIO too: one signal, one flag, for everything the consoles want.
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGIO;
    timerMade_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
    return true;
}

void ConsoleServer::Stop() {
    for (Console& c : consoles_)
        if (c.fd >= 0) Let(c, ConsoleBye::DoorEnded);
    if (listen_ < 0) return;
    if (timerMade_) ::timer_delete(timer_);
    timerMade_ = false;
    ::close(listen_);
    listen_ = -1;
    ::unlink(path_.c_str());
    SetFaultCleanup(nullptr);
    FaultPath[0] = '\0';
}

int ConsoleServer::AddWatch(pollfd* fds) const {
    if (listen_ < 0) return 0;
    int n = 0;
    if (AcceptPauseLeft() < 0) fds[n++] = pollfd{listen_, POLLIN, 0};
    for (const Console& c : consoles_) {
        if (c.fd < 0) continue;
        const short events = static_cast<short>(POLLIN | (c.blockedSince >= 0 ? POLLOUT : 0));
        fds[n++] = pollfd{c.fd, events, 0};
    }
    return n;
}

void ConsoleServer::Attend(const pollfd* fds, int count, const LocalScreen& screen) {
    for (int i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        if (fds[i].fd == listen_) {
            Accept();
            continue;
        }
        for (Console& c : consoles_)
            if (c.fd == fds[i].fd) Read(c);
    }
    Show(screen);
}

void ConsoleServer::Serve(const LocalScreen& screen) {
    Accept();
    for (Console& c : consoles_)
        if (c.fd >= 0) Read(c);
    Show(screen);
    SetTimer();
}

// A one-shot look RepaintMs from now, while anyone watches; without a timer the consoles
// are served at the door's waits alone.
void ConsoleServer::SetTimer() {
    if (!timerMade_ || attached_ == 0) return;
    itimerspec when{};
    when.it_value.tv_nsec = RepaintMs * 1000000L;
    ::timer_settime(timer_, 0, &when, nullptr);
}

void ConsoleServer::Accept() {
    while (listen_ >= 0) {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors (a board may leave the door many): the connection stays
            // queued and the socket readable, which would end every wait at once until one
            // comes free. The console is taken at a later look.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                acceptPausedUntil_ = MonotonicMs() + AcceptPauseMs;
            return;  // nothing more waiting (or nothing to be done about it now)
        }
        const int buffer = SendBuffer;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        Console* place = nullptr;
        for (Console& c : consoles_)
            if (c.fd < 0 && place == nullptr) place = &c;
        const bool allowed = PeerAllowed(fd);
        if (place == nullptr || !allowed) {
            const auto bye = EncodeBye(allowed ? ConsoleBye::TooMany : ConsoleBye::NotAllowed);
            SendMessage(fd, bye.data(), bye.size());
            ::close(fd);
            continue;
        }
        if (!SendMessage(fd, hello_.data(), hello_.size())) {
            ::close(fd);
            continue;
        }
        place->fd = fd;
        place->decoder.emplace();
        place->shown = false;
        place->blockedSince = -1;
        if (attached_++ == 0) SetTimer();
    }
}

void ConsoleServer::Read(Console& console) {
    // A few messages a look, each cut to the key limit: a console that sends without
    // pause cannot keep the door here.
    for (int i = 0; i < 8 && console.fd >= 0; ++i) {
        std::uint8_t message[1 + ConsoleKeysLimit];
        const ssize_t n = ::recv(console.fd, message, sizeof message, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            // The console went away (or its socket failed).
            Let(console, ConsoleBye::DoorEnded);
            return;
        }
        if (message[0] == ConsoleHangUpTag && n == 1) hangUpAsked_ = true;
        if (message[0] != ConsoleKeysTag) continue;
        const std::int64_t now = MonotonicMs();
        for (ssize_t k = 1; k < n; ++k) console.decoder->Feed(message[k], now);
        TakeKeys(*console.decoder);
    }
}

void ConsoleServer::Let(Console& console, ConsoleBye reason) {
    const auto bye = EncodeBye(reason);
    SendMessage(console.fd, bye.data(), bye.size());
    ::close(console.fd);
    console.fd = -1;
    console.decoder.reset();
    --attached_;
    escapeHeld_ = SoonestEscape() >= 0;
}

bool ConsoleServer::Behind(const Console& console, const LocalScreen& screen) const {
    return !console.shown || console.shownVersion != screen.version ||
           console.shownRow != screen.cursorRow || console.shownColumn != screen.cursorColumn;
}

void ConsoleServer::Show(const LocalScreen& screen) {
    if (attached_ == 0) return;
    const std::int64_t now = MonotonicMs();
    bool taken = false;
    for (Console& c : consoles_) {
        if (c.fd < 0 || !Behind(c, screen)) continue;
        if (!taken) {
            message_.Take(screen);
            taken = true;
        }
        if (SendMessage(c.fd, message_.bytes.data(), message_.bytes.size())) {
            c.shown = true;
            c.shownVersion = screen.version;
            c.shownRow = screen.cursorRow;
            c.shownColumn = screen.cursorColumn;
            c.blockedSince = -1;
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Let(c, ConsoleBye::DoorEnded);
            continue;
        }
        // No room: this screen is skipped, a later one goes when there is room again.
        if (c.blockedSince < 0) c.blockedSince = now;
        if (now - c.blockedSince > StallMs) Let(c, ConsoleBye::TooSlow);
    }
}

void ConsoleServer::TakeKeys(KeyDecoder& decoder) {
    while (decoder.KeyWaiting()) {
        const std::uint8_t key = decoder.ReadKey();
        // An extended key is 0 and its scan code, kept together or lost together.
        const std::uint8_t scan = key == 0 ? decoder.ReadKey() : 0;
        const std::size_t need = key == 0 ? 2 : 1;
        if (KeyRoom - keyCount_ < need) continue;
        keys_[(firstKey_ + keyCount_++) % KeyRoom] = key;
        if (key == 0) keys_[(firstKey_ + keyCount_++) % KeyRoom] = scan;
    }
    escapeHeld_ = SoonestEscape() >= 0;
}

std::int64_t ConsoleServer::PendingWaitMs() const {
    const std::int64_t escape = escapeHeld_ ? SoonestEscape() : -1;
    const std::int64_t pause = AcceptPauseLeft();
    if (escape < 0) return pause;
    return pause < 0 ? escape : std::min(escape, pause);
}

// Milliseconds before the socket is watched again; -1: it is watched.
std::int64_t ConsoleServer::AcceptPauseLeft() const {
    if (acceptPausedUntil_ < 0 || listen_ < 0) return -1;
    const std::int64_t left = acceptPausedUntil_ - MonotonicMs();
    return left > 0 ? left : -1;
}

std::int64_t ConsoleServer::SoonestEscape() const {
    std::int64_t soonest = -1;
    const std::int64_t now = MonotonicMs();
    for (const Console& c : consoles_) {
        if (c.fd < 0) continue;
        const std::int64_t wait = c.decoder->PendingWaitMs(now);
        if (wait >= 0 && (soonest < 0 || wait < soonest)) soonest = wait;
    }
    return soonest;
}

void ConsoleServer::ExpireEscapes() {
    const std::int64_t now = MonotonicMs();
    for (Console& c : consoles_) {
        if (c.fd < 0) continue;
        c.decoder->Expire(now);
        TakeKeys(*c.decoder);
    }
}

bool ConsoleServer::KeyWaiting() {
    if (keyCount_ == 0 && escapeHeld_) ExpireEscapes();
    return keyCount_ != 0;
}

bool ConsoleServer::TakeHangUp() {
    return std::exchange(hangUpAsked_, false);
}

std::uint8_t ConsoleServer::ReadKey() {
    if (!KeyWaiting()) return 0;
    const std::uint8_t key = keys_[firstKey_];
    firstKey_ = (firstKey_ + 1) % KeyRoom;
    --keyCount_;
    return key;
}

}  // namespace host
