// The door's local console offered to the sysop while the caller is on the line: a socket
// (host_console_place.h) on which consoles attach, each shown the local screen as it
// changes, each typing into the local keyboard through the same key decoder as a local
// terminal. Between waits the door hears of its consoles by SIGIO alone: a connection
// announces itself so, and while anyone watches a timer raises it a few times a second, so
// that a door pays one look at a flag per platform call, watched or not. The waits watch
// the socket and the consoles themselves. A console never holds the door up: everything sent
// to it is non-blocking, a screen it has no room for waits for the next one, and a console
// that takes nothing for StallMs is let go. What it sends is bounded and decoded as keys,
// but for the sysop's hang-up, which the host turns into the carrier dropping.
#pragma once

#include <poll.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/console_protocol.h"
#include "platform/host/key_decoder.h"
#include "platform/machine.h"

namespace host {

class ConsoleServer : public Keyboard {
  public:
    static constexpr int MostConsoles = 8;
    // Keys typed and not yet read; further keys are lost, as a full PC keyboard buffer
    // loses them.
    static constexpr std::size_t KeyRoom = 64;
    // A console is shown the screen at most this often while the door is busy, and at once
    // when it waits.
    static constexpr std::int64_t RepaintMs = 200;
    static constexpr std::int64_t StallMs = 2000;
    // What the kernel may hold for one console: a few screens.
    static constexpr int SendBuffer = 32 * 1024;
    // Descriptors an idle wait watches at most.
    static constexpr int MostWatched = MostConsoles + 1;
    // A connection that cannot be taken for want of a descriptor leaves the socket
    // unwatched this long, so that a wait is not woken by it again and again.
    static constexpr std::int64_t AcceptPauseMs = 1000;

    ConsoleServer() = default;
    ~ConsoleServer() override;
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;

    // Offers the console of the door `who` says (its pid and start are filled in here).
    // False, with the reason in `why`, when no socket can be made; the door then runs on
    // unwatched. `notice`: a line for the sysop about where the socket went, or empty.
    bool Start(const ConsoleHello& who, std::string& why, std::string& notice);
    // Lets every console go and removes the socket. Safe to call more than once.
    void Stop();

    bool Offered() const { return listen_ >= 0; }
    bool Watched() const { return attached_ > 0; }
    const std::string& Path() const { return path_; }

    // Fills fds with what an idle wait should watch; returns how many (at most MostWatched).
    int AddWatch(pollfd* fds) const;
    // After the wait: takes what the watched descriptors had, shows what changed.
    void Attend(const pollfd* fds, int count, const LocalScreen& screen);
    // Milliseconds before the consoles want a look that no descriptor announces (a lone ESC
    // typed at a console to let through, the socket to watch again); -1: none.
    std::int64_t PendingWaitMs() const;

    // The door is about to wait: show every console the screen as it is.
    void Show(const LocalScreen& screen);
    // SIGIO came (a connection, or the timer while anyone watches): takes connections and
    // keys, shows what changed, and sets the timer again while anyone watches.
    void Serve(const LocalScreen& screen);

    bool KeyWaiting() override;
    std::uint8_t ReadKey() override;

    // A console asked to hang the caller up since the last call (which it clears).
    bool TakeHangUp();

  private:
    struct Console {
        int fd = -1;
        std::optional<KeyDecoder> decoder;  // made when a console attaches
        bool shown = false;                 // has been sent a screen
        std::uint64_t shownVersion = 0;
        int shownRow = -1;
        int shownColumn = -1;
        std::int64_t blockedSince = -1;  // a screen has waited for room since then
    };

    void SetTimer();
    void Accept();
    void Read(Console& console);
    void Let(Console& console, ConsoleBye reason);
    void TakeKeys(KeyDecoder& decoder);
    void ExpireEscapes();
    std::int64_t SoonestEscape() const;
    bool Behind(const Console& console, const LocalScreen& screen) const;
    std::int64_t AcceptPauseLeft() const;

    int listen_ = -1;
    std::int64_t acceptPausedUntil_ = -1;  // the socket is not watched before then
    std::string path_;
    std::vector<std::uint8_t> hello_;
    std::array<Console, MostConsoles> consoles_;
    int attached_ = 0;
    timer_t timer_{};
    bool timerMade_ = false;
    ConsoleScreen message_;
    std::array<std::uint8_t, KeyRoom> keys_{};
    std::size_t firstKey_ = 0;
    std::size_t keyCount_ = 0;
    bool escapeHeld_ = false;  // some console's decoder waits on an ESC
    bool hangUpAsked_ = false;
};

}  // namespace host
