// Keeps long telnet subnegotiations away from libtelnet. libtelnet collects a subnegotiation
// in a buffer of its own and, once that is full, hands the rest of it on as ordinary data:
// a long one would reach the door as keystrokes. This guard follows the protocol's framing
// (commands, option bytes, IAC SB ... IAC SE) and passes a subnegotiation on only when it is
// complete and short; a longer one, or one that never ends, is dropped whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

class SubnegotiationGuard {
  public:
    // Longest subnegotiation body passed on. What the gateway reads (terminal type, window
    // size) is a few dozen bytes; libtelnet's own buffer holds far more.
    static constexpr std::size_t BodyLimit = 512;

    // Appends to `out` what libtelnet may see of `wire`.
    void Feed(std::string_view wire, std::string& out);
    // Bytes of an unfinished subnegotiation held back: its framing and a body within the
    // limit (0xFF bytes doubled, as they came); none of one past the limit.
    std::size_t Held() const { return held_.size(); }

  private:
    enum class State { Data, Command, Option, SbOption, SbBody, SbCommand };
    void AfterIac(char c, std::string& out);
    void HoldBody(std::string_view bytes);
    void EndSubnegotiation(std::string& out);

    State state_ = State::Data;
    std::string held_;  // the subnegotiation so far, as it came: IAC SB option body
    std::size_t bodySize_ = 0;
    bool tooLong_ = false;
};

}  // namespace tools
