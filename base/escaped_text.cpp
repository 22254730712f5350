#include "base/escaped_text.h"

#include "base/cp437.h"

namespace base {
namespace {

constexpr char HexDigits[] = "0123456789abcdef";

void AppendHex(std::string& out, unsigned char byte) {
    out += "\\x";
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 0x0F];
}

// The length of the valid UTF-8 sequence at the start of `text` that encodes a printable
// code point (not a C1 control), or 0.
std::size_t PrintableSequence(std::string_view text) {
    const base::Utf8Char first = base::FirstUtf8(text);
    return first.value > 0x9F ? first.length : 0;
}

}  // namespace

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
