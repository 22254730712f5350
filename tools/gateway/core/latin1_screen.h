// The door's screen for a VT-style terminal in an 8-bit locale (xterm or PuTTY under an ISO
// 8859 charset): such a terminal shows single bytes, but not code page 437's. Its letters
// come as ISO 8859-1, its box and line characters from the DEC line-drawing set (double lines
// drawn single), full and half blocks as a cell in reverse video, shades as the set's
// checkerboard; what neither has becomes "?". Control bytes and escape sequences pass as
// they are. For a caller without ANSI, who is sent no escape sequence, lines and blocks are
// drawn with - | + # instead. What such a terminal types is ISO 8859-1, taken back to code
// page 437.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

class Latin1Screen {
  public:
    // A code page 437 byte can become at most this many: leaving reverse video (ESC [27m),
    // switching sets (ESC ( 0), the character.
    static constexpr std::size_t MostGrowth = 9;
    // What puts the terminal's own set back in place, reverse video off, whatever was sent.
    inline static constexpr std::string_view Restore = "\x1b[27m\x1b(B";

    explicit Latin1Screen(bool escapes = true) : escapes_(escapes) {}

    void Feed(std::string_view cp437, std::string& out);

  private:
    enum class Parse { Text, Escape, Intermediate, Sequence };
    void EndReverse(std::string& out);
    void UseLineDrawing(bool on, std::string& out);

    bool escapes_;
    Parse parse_ = Parse::Text;
    bool lineDrawing_ = false;  // G0 is the DEC line-drawing set
    bool reverse_ = false;
};

// Keys typed on such a terminal, ISO 8859-1, as code page 437: ASCII as it is, the upper
// half where code page 437 has the character; C1 bytes and the rest give nothing.
void AppendLatin1AsCp437(std::string_view latin1, std::string& cp437);

}  // namespace tools
