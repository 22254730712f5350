#include "platform/text.h"

String UnsignedToText(std::uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    String r;
    while (n > 0) r.Append(static_cast<std::uint8_t>(digits[--n]));
    return r;
}

String SignedToText(std::int32_t value) {
    if (value >= 0) return UnsignedToText(static_cast<std::uint32_t>(value));
    String r("-");
    // Negate in unsigned arithmetic so that the smallest value does not overflow.
    r.Append(UnsignedToText(0u - static_cast<std::uint32_t>(value)));
    return r;
}

namespace {

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool ParseNumber(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    }
    const std::uint32_t base = hex ? 16 : 10;
    const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    std::uint64_t magnitude = 0;
    std::size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const int d = DigitValue(text[i], hex);
        if (d < 0) return false;
        magnitude = magnitude * base + static_cast<std::uint32_t>(d);
        if (magnitude > limit) return false;
    }
    if (digits == 0) return false;
    value =
        negative ? static_cast<std::int32_t>(0 - magnitude) : static_cast<std::int32_t>(magnitude);
    return true;
}
