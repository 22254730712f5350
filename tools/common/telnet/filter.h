// One telnet connection's protocol, between the bytes on the wire and the bytes of the
// caller's line: what the peer sends, decoded for the door, and what the door sends, escaped
// for the wire. No sockets here; whoever owns the connection moves the bytes and keeps the
// queues bounded by asking CanTakeFromPeer() and CanTakeFromDoor() before each read.
//
// - 0xFF is doubled on the way out and undoubled on the way in.
// - Options are answered by libtelnet; those not listed below are refused, and nothing of a
//   negotiation or subnegotiation ever reaches the door, however long it is.
// - Enter arrives as CR LF or CR NUL (split anywhere); the door gets one CR. A bare LF, not
//   after a CR, is Enter too when the settings say so (netcat, line-mode clients).
// - The terminal type (TTYPE) and window size (NAWS) the peer reports are kept for the user.
#pragma once

#include <cstddef>
// libtelnet.h uses size_t without declaring it: <cstddef> must come first.
#include <libtelnet.h>

#include <string>
#include <string_view>

#include "tools/common/events/byte_queue.h"
#include "tools/common/telnet/subnegotiation_guard.h"

namespace tools {

struct TelnetSettings {
    // Offer WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL and DO BINARY at the start; off where a
    // board has already negotiated with the caller.
    bool offerOptions = true;
    // Ask for the terminal type and window size (DO TTYPE, DO NAWS).
    bool askTerminal = true;
    // A bare LF is Enter.
    bool bareLfIsEnter = false;
};

// What the peer said about its terminal.
struct TelnetTerminal {
    // The first type it named, letters, digits and . _ + / - only, at most 40 characters;
    // empty when it named none (yet).
    std::string type;
    bool typeAnswered = false;  // it answered our request with a type
    int columns = 0;            // 0: not reported
    int rows = 0;
};

// A terminal's name for itself as it is kept, however it came (TTYPE here, an SSH pty
// request, an rlogin handshake): letters, digits and . _ + / - only, at most `limit` characters.
std::string KeptTerminalType(std::string_view name, std::size_t limit);
// A window size as it is kept: sides past 1000 are taken for noise.
bool PlausibleWindowSize(int columns, int rows);

class TelnetFilter {
  public:
    // The most bytes one FromPeer or FromDoor call may be given.
    static constexpr std::size_t ChunkLimit = 4096;
    // A queue at or above this size takes no more reads (see CanTake...). Since a chunk can
    // at most triple in size, no queue exceeds QueueLimit + 3 * ChunkLimit.
    static constexpr std::size_t QueueLimit = 16 * 1024;
    static constexpr std::size_t TypeLimit = 40;

    explicit TelnetFilter(const TelnetSettings& settings = {});
    ~TelnetFilter();
    TelnetFilter(const TelnetFilter&) = delete;
    TelnetFilter& operator=(const TelnetFilter&) = delete;

    // Bytes read from the peer: data for the door goes to ToDoor(), answers to ToPeer().
    void FromPeer(std::string_view wire);
    // Bytes from the door, escaped, go to ToPeer().
    void FromDoor(std::string_view data);

    // Both queues have room: the peer may be read.
    bool CanTakeFromPeer() const {
        return toDoor_.Size() < QueueLimit && toPeer_.Size() < QueueLimit;
    }
    // The wire queue has room: the door may be read.
    bool CanTakeFromDoor() const { return toPeer_.Size() < QueueLimit; }

    ByteQueue& ToDoor() { return toDoor_; }
    ByteQueue& ToPeer() { return toPeer_; }
    const ByteQueue& ToDoor() const { return toDoor_; }
    const ByteQueue& ToPeer() const { return toPeer_; }
    const TelnetTerminal& Terminal() const { return terminal_; }
    // The peer broke the protocol beyond repair.
    bool Failed() const { return failed_; }

  private:
    static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
    void TakeData(std::string_view data);
    void TakeTerminalType(const char* name);
    void TakeWindowSize(std::string_view body);

    TelnetSettings settings_;
    telnet_t* telnet_;
    SubnegotiationGuard guard_;
    std::string guarded_;  // scratch: what the guard lets through, reused
    ByteQueue toDoor_;
    ByteQueue toPeer_;
    TelnetTerminal terminal_;
    bool afterCr_ = false;
    bool failed_ = false;
};

}  // namespace tools
