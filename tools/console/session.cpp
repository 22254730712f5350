#include "tools/console/session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/escaped_text.h"
#include "platform/host/clock.h"
#include "platform/host/console_protocol.h"
#include "platform/host/io.h"
#include "platform/host/painter.h"
#include "platform/host/signals.h"
#include "platform/host/terminal_mode.h"
#include "platform/screen.h"
#include "tools/console/columns.h"
#include "tools/console/door_finder.h"
#include "tools/console/status_line.h"

namespace tools {

namespace {

constexpr int HelloWaitMs = 3000;
// Messages taken from the door before the terminal is painted again.
constexpr int MessagesPerRound = 16;

std::string DoorLabel(const host::ConsoleHello& hello) {
    return hello.node != 0 ? "node " + std::to_string(hello.node)
                           : "process " + std::to_string(hello.pid);
}

std::string ByeText(host::ConsoleBye reason, const std::string& door) {
    switch (reason) {
        case host::ConsoleBye::DoorEnded:
            return "The door on " + door + " has ended.";
        case host::ConsoleBye::TooSlow:
            return "The door on " + door + " let this console go: it fell behind.";
        case host::ConsoleBye::TooMany:
            return "Every console place of the door on " + door + " is taken.";
        case host::ConsoleBye::NotAllowed:
            return "The door on " + door + " takes no console from this user.";
    }
    return "The door on " + door + " let this console go.";
}

class Session {
  public:
    Session(int socket, int in, int out, const host::ConsoleHello& hello)
        : socket_(socket), in_(in), out_(out), hello_(hello), door_(DoorLabel(hello)) {}

    SessionEnd Run();

  private:
    void Measure();
    bool Receive();  // false once the door has let go
    bool Type();     // false once the sysop detaches
    bool Paint();    // false once the terminal is gone
    void SendKeys(const std::uint8_t* keys, std::size_t count);
    void Answer(std::uint8_t key);  // to the question whether to hang up
    std::string OwnLine() const;
    std::string Caller() const;

    int socket_;
    int in_;
    int out_;
    host::ConsoleHello hello_;
    std::string door_;
    std::string caller_;      // as the door's status bar last showed it, escaped for a terminal
    std::string callerText_;  // the same, as it came (for a line escaped as a whole)
    bool asking_ = false;     // whether to hang up: the next key answers
    bool hangingUp_ = false;  // the door was told to
    LocalScreen screen_;
    host::ScreenPainter painter_;
    bool screenCame_ = false;
    bool dirty_ = false;
    bool lineDue_ = true;  // the console's own line must be written (again)
    int rows_ = LocalScreen::Rows + 1;
    int columns_ = LocalScreen::Columns;
    SessionEnd end_;
    std::vector<std::uint8_t> message_ =
        std::vector<std::uint8_t>(host::ConsoleMessageMostSize + 1);
};

void Session::Measure() {
    winsize size{};
    if (::ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_row > 1 && size.ws_col > 0) {
        rows_ = size.ws_row;
        columns_ = size.ws_col;
    }
    // The last row is the console's own.
    painter_.Resize(rows_ - 1, columns_);
    lineDue_ = true;
    dirty_ = true;
}

std::string Session::Caller() const {
    return caller_.empty() ? "the caller" : caller_;
}

std::string Session::OwnLine() const {
    // Short of the last column, so that the terminal never wraps or scrolls.
    const auto room = static_cast<std::size_t>(columns_ > 1 ? columns_ - 1 : 1);
    std::string text;
    if (asking_) {
        text = " Hang up " + Caller() + " on " + door_ + "? Y hangs up, any other key goes back ";
    } else if (hangingUp_) {
        text = " Hanging up " + Caller() + " on " + door_ + " ";
    } else {
        // Who the door serves, cut where the room ends; the keys always shown at the right.
        std::string who = " " + door_;
        if (!caller_.empty()) who += " | " + caller_;
        for (const auto& [label, value] :
             {std::pair{"", &hello_.directory}, std::pair{"gateway ", &hello_.gateway},
              std::pair{"board ", &hello_.board}})
            if (!value->empty()) who += " | " + std::string(label) + base::Escaped(*value);
        const std::string keys = "  Ctrl-X hangs up | Ctrl-] detaches ";
        const std::size_t keysWidth = Columns(keys);
        text = keysWidth >= room
                   ? keys
                   : PadToColumns(CutToColumns(who, room - keysWidth), room - keysWidth) + keys;
    }
    text = CutToColumns(text, room);
    // Not saved and restored around (ESC 7, ESC 8): that slot holds where the sysop's shell
    // left the cursor, for the end. The painter is told instead.
    return "\x1b[" + std::to_string(rows_) + ";1H\x1b[0;7m" + text + "\x1b[0m\x1b[K";
}

bool Session::Receive() {
    for (int i = 0; i < MessagesPerRound; ++i) {
        const ssize_t n = ::recv(socket_, message_.data(), message_.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) {
            end_ = {1, "The door on " + door_ + " has gone without ending."};
            return false;
        }
        const std::span<const std::uint8_t> got(message_.data(), static_cast<std::size_t>(n));
        if (host::ConsoleScreen::Give(got, screen_)) {
            screenCame_ = dirty_ = true;
            // The bar names the caller while it is on the screen; the last name seen stays.
            const auto status = ReadStatusBar(screen_);
            if (status && !status->caller.empty() && base::Escaped(status->caller) != caller_) {
                caller_ = base::Escaped(status->caller);
                callerText_ = status->caller;
                lineDue_ = true;
            }
        } else if (const auto bye = host::DecodeBye(got)) {
            end_ = {*bye == host::ConsoleBye::DoorEnded ? 0 : 1, ByeText(*bye, door_)};
            if (hangingUp_ && *bye == host::ConsoleBye::DoorEnded)
                // The program's last line is escaped as a whole where it is printed.
                end_.message = "Hung up " + (callerText_.empty() ? "the caller" : callerText_) +
                               " on " + door_ + "; the door has ended.";
            return false;
        }
    }
    return true;
}

void Session::SendKeys(const std::uint8_t* keys, std::size_t count) {
    if (count == 0) return;
    std::uint8_t message[1 + host::ConsoleKeysLimit];
    message[0] = host::ConsoleKeysTag;
    std::memcpy(message + 1, keys, count);
    // A door that takes no keys now loses these, as a full keyboard buffer would.
    ::send(socket_, message, 1 + count, MSG_DONTWAIT | MSG_NOSIGNAL);
}

void Session::Answer(std::uint8_t key) {
    asking_ = false;
    lineDue_ = dirty_ = true;
    if (key != 'y' && key != 'Y') return;
    // The door drops the caller's carrier, and its end lets this console go.
    const std::uint8_t hangUp = host::ConsoleHangUpTag;
    hangingUp_ = ::send(socket_, &hangUp, 1, MSG_DONTWAIT | MSG_NOSIGNAL) == 1;
}

bool Session::Type() {
    std::uint8_t typed[host::ConsoleKeysLimit];
    const ssize_t n = ::read(in_, typed, sizeof typed);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
        end_.message = "Detached from " + door_ + ".";
        return false;
    }
    const auto count = static_cast<std::size_t>(n);
    std::size_t from = 0;  // the first key not yet sent
    for (std::size_t i = 0; i < count; ++i) {
        if (asking_) {
            Answer(typed[i]);
            // A key that sends a sequence (an arrow, say) answers whole.
            if (typed[i] == 0x1B) i = count - 1;
            from = i + 1;
        } else if (typed[i] == DetachKey) {
            SendKeys(typed + from, i - from);
            end_.message = "Detached from " + door_ + ".";
            return false;
        } else if (typed[i] == HangUpKey) {
            SendKeys(typed + from, i - from);
            asking_ = true;
            lineDue_ = dirty_ = true;
            from = i + 1;
        }
    }
    SendKeys(typed + from, count - from);
    return true;
}

bool Session::Paint() {
    if (!screenCame_ || !dirty_) return true;
    std::string bytes = painter_.Paint(screen_);
    if (lineDue_) {
        bytes += OwnLine();
        painter_.Forget();
        bytes += painter_.Paint(screen_);  // the cursor back where the door has it
    }
    lineDue_ = dirty_ = false;
    if (bytes.empty() ||
        host::WriteAll(out_, bytes.data(), bytes.size()) == host::WriteResult::Done)
        return true;
    end_.message.clear();
    end_.exitCode = 1;
    return false;
}

SessionEnd Session::Run() {
    host::InstallSignalHandlers();
    host::MakeRaw(in_);
    host::MakeRaw(out_);
    host::SetLeaveFd(out_);
    const char* enter = host::ScreenPainter::EnterSequence();
    host::WriteAll(out_, enter, std::strlen(enter));
    host::SetLeaveSequence(host::ScreenPainter::LeaveSequence());
    Measure();
    for (;;) {
        host::SignalFlags& flags = host::Signals();
        if (flags.terminate != 0 || flags.hangUp != 0) {
            end_.message = "Detached from " + door_ + " by a signal.";
            break;
        }
        if (flags.resized != 0) {
            flags.resized = 0;
            Measure();
        }
        if (!Paint()) break;
        pollfd fds[2] = {{socket_, POLLIN, 0}, {in_, POLLIN, 0}};
        // A signal between the look at the flags and the poll waits at most this long.
        const int ready = ::poll(fds, 2, 500);
        if (ready < 0 && errno != EINTR) {
            end_ = {1, std::string("cannot wait for the door: ") + std::strerror(errno)};
            break;
        }
        if (ready <= 0) continue;
        if (fds[0].revents != 0 && !Receive()) break;
        if (fds[1].revents != 0 && !Type()) break;
    }
    host::RestoreTerminal();
    host::RemoveSignalHandlers();
    return end_;
}

}  // namespace

SessionEnd AttachConsole(const std::string& path, int inFd, int outFd) {
    const int socket = ConnectToDoor(path);
    if (socket < 0) return {1, "cannot attach to " + path + ": " + std::strerror(errno)};
    std::vector<std::uint8_t> first(host::ConsoleMessageMostSize + 1);
    pollfd pfd{socket, POLLIN, 0};
    ssize_t n = -1;
    if (::poll(&pfd, 1, HelloWaitMs) > 0)
        n = ::recv(socket, first.data(), first.size(), MSG_DONTWAIT);
    const std::span<const std::uint8_t> got(first.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    const auto hello = host::DecodeHello(got);
    if (!hello) {
        const auto bye = host::DecodeBye(got);
        ::close(socket);
        if (bye) return {1, ByeText(*bye, path)};
        return {1, path + " did not answer as a door's console"};
    }
    SessionEnd end = Session(socket, inFd, outFd, *hello).Run();
    ::close(socket);
    return end;
}

}  // namespace tools
