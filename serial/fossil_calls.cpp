#include "serial/fossil_calls.h"

std::uint16_t FossilCall(FossilFunction function, std::uint16_t port, std::uint8_t ch) {
    return Int14(static_cast<std::uint16_t>(function << 8 | ch), port);
}
