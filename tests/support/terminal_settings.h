// A terminal's settings compared as a program sees them: what it was found with against what
// it was left with.
#pragma once

#include <termios.h>

#include <cstring>

namespace toolstest {

// The same modes and control characters (the speed aside, which nothing here changes).
inline bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace toolstest
