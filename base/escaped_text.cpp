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

// Appends the escaped form of what begins at `text[at]`: one byte, or one whole printable
// UTF-8 sequence. Returns where the next piece begins.
std::size_t AppendPiece(std::string_view text, std::size_t at, std::string& out) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\\') {
        out += "\\\\";
        return at + 1;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
        return at + 1;
    }
    if (const std::size_t length = byte >= 0x80 ? PrintableSequence(text.substr(at)) : 0;
        length != 0) {
        out.append(text.substr(at, length));
        return at + length;
    }
    AppendHex(out, byte);
    return at + 1;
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
    for (std::size_t at = 0; at < text.size();) at = AppendPiece(text, at, out);
    return out;
}

std::string EscapedCut(std::string_view text, std::size_t limit) {
    std::string out = Escaped(text);
    if (out.size() <= limit) return out;
    constexpr std::string_view mark = "...";
    const std::size_t room = limit > mark.size() ? limit - mark.size() : 0;
    // Whole pieces only: a cut never splits a UTF-8 sequence, nor an escape ("\x1" would
    // read as another byte than the one it stood for).
    out.clear();
    std::string piece;
    for (std::size_t at = 0; at < text.size();) {
        piece.clear();
        at = AppendPiece(text, at, piece);
        if (out.size() + piece.size() > room) break;
        out += piece;
    }
    out += mark;
    return out;
}

}  // namespace base
