// What the door's status bar says, read back from its local screen: the bar's text is the
// one place the screen names the caller and the minutes left.
#pragma once

#include <optional>
#include <string>

class LocalScreen;

namespace tools {

struct StatusLine {
    std::string caller;  // as UTF-8, code page 437 glyphs for every byte
    std::optional<long> minutesLeft;
};

// The bar is on rows 23 to 25 as the door draws it (two rules of CDh around the status
// line); nullopt when it is not there (not drawn yet, or scrolled away).
std::optional<StatusLine> ReadStatusBar(const LocalScreen& screen);

}  // namespace tools
