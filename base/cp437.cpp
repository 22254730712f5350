#include "base/cp437.h"

#include <algorithm>
#include <array>

namespace base {

namespace {

// 00h shows as a blank; the other control bytes as the PC draws them.
constexpr char16_t Table[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20h
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30h
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40h
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50h
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60h
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70h
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

// The upper half by code point, for the way back.
struct Reverse {
    char32_t unicode;
    std::uint8_t cp437;
};

constexpr std::array<Reverse, 128> ReverseTable = [] {
    std::array<Reverse, 128> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = {Table[i + 0x80], static_cast<std::uint8_t>(i + 0x80)};
    }
    std::sort(table.begin(), table.end(),
              [](const Reverse& a, const Reverse& b) { return a.unicode < b.unicode; });
    return table;
}();

// The small letters of the upper half whose capitals the code page has too: c cedilla, u and
// o umlaut, e acute, a umlaut, a ring, ae, n tilde, sigma, phi.
struct CasePair {
    std::uint8_t small;
    std::uint8_t capital;
};
constexpr CasePair CasePairs[] = {
    {0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}, {0xE5, 0xE4}, {0xED, 0xE8},
};

// The start of a UTF-8 sequence: the bits the lead byte carries, the smallest value the
// sequence may encode (anything below is an overlong form) and the continuation bytes to
// come; false for a byte no sequence begins with.
bool Utf8Lead(std::uint8_t b, char32_t& bits, char32_t& least, int& continuations) {
    if ((b & 0xE0) == 0xC0) {
        bits = b & 0x1Fu;
        least = 0x80;
        continuations = 1;
    } else if ((b & 0xF0) == 0xE0) {
        bits = b & 0x0Fu;
        least = 0x800;
        continuations = 2;
    } else if ((b & 0xF8) == 0xF0) {
        bits = b & 0x07u;
        least = 0x10000;
        continuations = 3;
    } else {
        return false;
    }
    return true;
}

bool Utf8Valid(char32_t value, char32_t least) {
    return value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t ch) {
    return Table[ch];
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendCp437AsUtf8(std::string& out, std::uint8_t ch) {
    AppendUtf8(out, Table[ch]);
}

void AppendCp437TextAsUtf8(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto ch = static_cast<std::uint8_t>(c);
        if (ch < 0x80) {
            out.push_back(c);
        } else {
            AppendUtf8(out, Table[ch]);
        }
    }
}

int UnicodeToCp437(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    const auto found = std::lower_bound(
        ReverseTable.begin(), ReverseTable.end(), c,
        [](const Reverse& entry, char32_t value) { return entry.unicode < value; });
    if (found == ReverseTable.end() || found->unicode != c) return -1;
    return found->cp437;
}

std::uint8_t UpperCp437(std::uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 'a' + 'A');
    for (const CasePair& pair : CasePairs)
        if (pair.small == ch) return pair.capital;
    return ch;
}

std::string UpperCp437(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        out.push_back(static_cast<char>(UpperCp437(static_cast<std::uint8_t>(c))));
    return out;
}

std::string CodePoint(char32_t c) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string digits;
    for (; c != 0 || digits.size() < 4; c >>= 4) digits.insert(digits.begin(), Digits[c & 0xF]);
    return "U+" + digits;
}

Utf8Char FirstUtf8(std::string_view text) {
    if (text.empty()) return {0, 0};
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead < 0x80) return {lead, 1};
    char32_t value = 0;
    char32_t least = 0;
    int continuations = 0;
    if (!Utf8Lead(lead, value, least, continuations)) return {0, 0};
    const auto length = static_cast<std::size_t>(continuations) + 1;
    if (text.size() < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if ((b & 0xC0) != 0x80) return {0, 0};
        value = value << 6 | (b & 0x3Fu);
    }
    if (!Utf8Valid(value, least)) return {0, 0};
    return {value, length};
}

void Utf8ToCp437::Feed(std::string_view utf8, std::string& out) {
    for (const char c : utf8) {
        const auto b = static_cast<std::uint8_t>(c);
        if (pending_ > 0 && (b & 0xC0) == 0x80) {
            partial_ = partial_ << 6 | (b & 0x3Fu);
            if (--pending_ > 0) continue;
            const int mapped = Utf8Valid(partial_, least_) ? UnicodeToCp437(partial_) : -1;
            if (mapped >= 0) out.push_back(static_cast<char>(mapped));
            continue;
        }
        // A new character; one left unfinished is dropped.
        pending_ = 0;
        if (b < 0x80)
            out.push_back(c);
        else if (!Utf8Lead(b, partial_, least_, pending_))
            pending_ = 0;  // a stray continuation byte or a byte no UTF-8 text holds: nothing
    }
}

}  // namespace base
