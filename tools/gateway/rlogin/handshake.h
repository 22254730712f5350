// What an rlogin client sends first (RFC 1282): an empty string, the client's user name, the
// server's user name, and the terminal's type and speed, each ended by a NUL. A board linking
// its caller in puts the caller's name in the server's user name, led by the board's tag in
// brackets ("[XA]Ada", as door servers take it) where it has one; the client's user name may
// be a password and is never kept.
//
// The handshake is read as it arrives, a byte at a time if need be. RFC 1282 names no
// lengths; a field past the bounds below, a first byte that is not NUL, or anything after the
// last NUL that is not the caller's is the end of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

// The handshake's meaning for the gateway.
struct RloginLogin {
    std::string board;     // the tag in brackets that led the server's user name; empty: none
    std::string name;      // the rest of it, as sent
    std::string terminal;  // the terminal's type, kept as a telnet caller's TTYPE is
    long speed = 0;        // bits a second; 0: none given
};

class RloginHandshake {
  public:
    static constexpr std::size_t UserLimit = 128;
    static constexpr std::size_t TerminalLimit = 64;
    static constexpr std::size_t TagLimit = 16;

    enum class State { Reading, Done, Failed };

    // Takes bytes up to the handshake's last NUL; `taken` says how many (the rest are the
    // caller's first keys).
    State Feed(std::string_view bytes, std::size_t& taken);
    State Now() const { return state_; }
    // Why it failed, for the log.
    const std::string& Fault() const { return fault_; }
    // Once Done.
    RloginLogin Login() const;

  private:
    enum class Field { Opening, ClientUser, ServerUser, Terminal };

    Field field_ = Field::Opening;
    State state_ = State::Reading;
    std::size_t length_ = 0;  // of the field being read
    std::string serverUser_;
    std::string terminal_;
    std::string fault_;
};

}  // namespace tools
