// A caller's connection as the gateway sees it, whatever it arrived by (telnet; SSH; a
// browser's WebSocket; a board linking its caller in by rlogin): the caller's keys in, the
// caller's screen out, a peer address and a close.
// Nodes, limits, the log and the door know only this; a transport implements it on the
// gateway's event loop and hands each new connection to Gateway::Admit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tools {

// Who calls, where the connection's protocol says so: an SSH user name, or the caller a board
// linked in by rlogin under the board's login. The core decodes and cleans the name as it
// would a typed one.
struct CallerLogin {
    std::string name = {};  // as sent; empty: none (asked for, or Guest)
    // The protocol carries the name in UTF-8 (SSH), whatever the caller's character set;
    // otherwise it is in the caller's.
    bool utf8 = false;
    // A board logged the caller in under the name: it stands even with --ask-name, where a
    // user name a client chose gives way to the question.
    bool vouched = false;
    std::string board = {};  // the tag of the board that linked the caller in; empty: none
};

struct CallerPeer {
    std::string address;  // numeric: "192.0.2.7", "2001:db8::1"; the per-address limit's key
    std::uint16_t port = 0;
    // How the caller came, for the log: "telnet", "ssh", "rlogin", or the web page's address.
    std::string via;
    // Known when the link is handed to the gateway, and fixed from then on.
    CallerLogin login = {};
};

// What a terminal's own name says about ANSI, where the transport takes its word for it.
enum class TerminalAnsi { Unknown, Yes, No };

struct CallerTerminal {
    std::string type;      // the terminal's own name for itself, cleaned; empty: unknown
    bool settled = false;  // nothing more is to be learnt about the type
    bool utf8 = false;     // the transport itself carries UTF-8 (a browser terminal)
    int columns = 0;       // 0: not reported
    int rows = 0;
    // Unknown: the opening probe asks the terminal itself.
    TerminalAnsi ansi = TerminalAnsi::Unknown;
    long speed = 0;  // bits a second as the caller's side reports it; 0: not reported

    bool operator==(const CallerTerminal&) const = default;
};

class CallerLink {
  public:
    // Told what changed; called from the event loop, never from inside a CallerLink call.
    class Listener {
      public:
        virtual void OnCallerInput() = 0;     // the caller sent something; Receive may have bytes
        virtual void OnCallerRoom() = 0;      // OutputRoom grew
        virtual void OnCallerTerminal() = 0;  // Terminal changed
        virtual void OnCallerGone() = 0;      // hung up, or closed after Close: no more input
      protected:
        ~Listener() = default;
    };

    virtual ~CallerLink() = default;

    virtual void SetListener(Listener* listener) = 0;
    virtual const CallerPeer& Peer() const = 0;
    virtual CallerTerminal Terminal() const = 0;

    // Appends up to `max` of the caller's bytes, the transport's framing removed, and
    // returns how many. The link reads its connection only while it holds few enough.
    virtual std::size_t Receive(std::string& into, std::size_t max) = 0;
    // Queues bytes for the caller's screen. Callers keep to OutputRoom(), so that the
    // queue stays bounded; OnCallerRoom says when there is room again.
    virtual void Send(std::string_view bytes) = 0;
    virtual std::size_t OutputRoom() const = 0;
    // Bytes queued and not yet taken by the connection.
    virtual std::size_t Unsent() const = 0;
    // Forgets what is queued either way (a hang-up, a shutdown's goodbye).
    virtual void DiscardInput() = 0;
    virtual void DiscardOutput() = 0;

    // Bytes so far, both ways, as the call's own connection carries them (where a protocol
    // has a channel of the call's apart from its own messages, SSH's or a WebSocket's, that
    // channel's): for the log, and, out, whether the caller still takes the screen.
    virtual std::uint64_t BytesIn() const = 0;
    virtual std::uint64_t BytesOut() const = 0;

    // Sends what is queued, for `linger` at most, then closes; OnCallerGone follows (it
    // also follows a hang-up). Reading stops at once.
    virtual void Close(std::chrono::milliseconds linger) = 0;
    // Closed, and nothing more will happen on it: the link may be destroyed.
    virtual bool Finished() const = 0;
};

// Where a transport hands each new caller: Gateway::Admit, through the main program.
using CallerArrival = std::function<void(std::unique_ptr<CallerLink>)>;

}  // namespace tools
