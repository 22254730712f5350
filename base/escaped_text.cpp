#include "base/escaped_text.h"

#include <algorithm>
#include <iterator>

#include "base/cp437.h"

namespace base {
namespace {

constexpr char HexDigits[] = "0123456789abcdef";

struct Range {
    char32_t first;
    char32_t last;
};

// Unicode's format characters (general category Cf, as of Unicode 15), in order, with the
// line and paragraph separators among them.
constexpr Range Hidden[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

void AppendHex(std::string& out, unsigned char byte) {
    out += "\\x";
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 0x0F];
}

// The length of the valid UTF-8 sequence at the start of `text` that encodes a printable
// code point (not a C1 control, nothing that hides or reorders text), or 0.
std::size_t PrintableSequence(std::string_view text) {
    const base::Utf8Char first = base::FirstUtf8(text);
    return first.value > 0x9F && !HidesOrReorders(first.value) ? first.length : 0;
}

}  // namespace

bool HidesOrReorders(char32_t c) {
    const auto after =
        std::upper_bound(std::begin(Hidden), std::end(Hidden), c,
                         [](char32_t value, const Range& r) { return value < r.first; });
    return after != std::begin(Hidden) && c <= std::prev(after)->last;
}

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++i;
        } else if (const std::size_t length = byte >= 0x80 ? PrintableSequence(text.substr(i)) : 0;
                   length != 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            AppendHex(out, byte);
            ++i;
        }
    }
    return out;
}

std::string EscapedCut(std::string_view text, std::size_t limit) {
    std::string out = Escaped(text);
    if (out.size() <= limit) return out;
    constexpr std::string_view mark = "...";
    std::size_t cut = limit > mark.size() ? limit - mark.size() : 0;
    // The output is ASCII and whole UTF-8 sequences: step back off continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += mark;
    return out;
}

}  // namespace base
