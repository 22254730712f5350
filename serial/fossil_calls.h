// The FOSSIL calls the door makes: AH the function, DX the port index, AL a character.
#pragma once

#include <cstdint>

#include "platform/fossil.h"

// Issues interrupt 14h with AH = function, AL = ch and DX = port; returns AX.
[[gnu::always_inline]] inline std::uint16_t FossilCall(FossilFunction function, std::uint16_t port,
                                                       std::uint8_t ch = 0) {
    return Int14(static_cast<std::uint16_t>(function << 8 | ch), port);
}
