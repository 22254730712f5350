// How the web front shares its header slots: a request whose head is still coming in holds
// one, and there are so many in all and so many for one address. A head past either limit is
// not kept waiting; it takes the slot of another, which is given up: the oldest head of its
// own address when that address is at its limit, otherwise the oldest of the address that
// holds the most. So one address, or a few, sending heads that never end cannot keep a
// newcomer out, and what they hold is bounded.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tools {

struct HeadInProgress {
    std::string_view address;  // the connection's, as accepted
    std::chrono::steady_clock::time_point since;
    // Bytes of it wait unread: it is not half-sent, only not yet taken up (a burst of
    // connections accepted before any was read). Such a head is never given up.
    bool unread = false;
};

struct HeaderSlotLimits {
    std::size_t inAll = 0;
    std::size_t perAddress = 0;
};

// Which of `heads` (the other connections' heads now in progress) gives up its slot for a
// new one from `address`; nothing when there is room, or none may be given up. A trusted
// proxy's heads (`viaProxy`) count against the limit in all only.
std::optional<std::size_t> HeadToGiveUp(const std::vector<HeadInProgress>& heads,
                                        std::string_view address, bool viaProxy,
                                        HeaderSlotLimits limits);

}  // namespace tools
