#include "tools/gateway/web/header_slots.h"

#include <map>

namespace tools {

std::optional<std::size_t> HeadToGiveUp(const std::vector<HeadInProgress>& heads,
                                        std::string_view address, bool viaProxy,
                                        HeaderSlotLimits limits) {
    std::map<std::string_view, std::size_t> held;
    for (const HeadInProgress& head : heads) ++held[head.address];
    const bool ownFull = !viaProxy && held[address] >= limits.perAddress;
    if (!ownFull && heads.size() < limits.inAll) return std::nullopt;
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < heads.size(); ++i) {
        const HeadInProgress& head = heads[i];
        if (head.unread || (ownFull && head.address != address)) continue;
        if (!chosen) {
            chosen = i;
            continue;
        }
        const HeadInProgress& best = heads[*chosen];
        const std::size_t count = held[head.address];
        const std::size_t bestCount = held[best.address];
        if (count > bestCount || (count == bestCount && head.since < best.since)) chosen = i;
    }
    return chosen;
}

}  // namespace tools
