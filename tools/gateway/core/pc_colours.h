// The PC's colours on a VT-style terminal. The door was drawn for a PC, whose screen is light
// grey on black: its ESC [ 2J and ESC [ 0m mean that. A VT-style terminal takes them as its
// own defaults, which may be black on white, and shows the door's gaps and cleared cells in
// those. For such a caller the gateway puts the PC's colours in place at the start and
// follows every SGR reset the door sends with them, so that the terminal's defaults never
// show. Everything else passes as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

class PcColours {
  public:
    // Light grey on black, the screen cleared in them, the cursor home.
    inline static constexpr std::string_view Start = "\x1b[0;37;40m\x1b[2J\x1b[H";
    // A control sequence's parameters are held up to this; a longer one passes as it is.
    static constexpr std::size_t HoldLimit = 64;
    // What a sequence can grow by: "0" for an empty reset and ";37;40".
    static constexpr std::size_t MostGrowth = 7;

    // Appends `bytes` to `out`, each SGR sequence that resets (ESC [ m, a 0 or an empty
    // parameter among its parameters) given the PC's colours right after its last reset. A
    // sequence cut at the end of `bytes` waits for the rest.
    void Feed(std::string_view bytes, std::string& out);

  private:
    enum class State { Text, Escape, Csi, LongCsi };
    void EndCsi(char final, std::string& out);

    State state_ = State::Text;
    std::string params_;  // what followed ESC [, at most HoldLimit bytes
};

}  // namespace tools
