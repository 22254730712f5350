#include "tools/gateway/core/latin1_screen.h"

#include <cstdint>

#include "base/cp437.h"

namespace tools {

namespace {

constexpr char Esc = '\x1b';

// The DEC line-drawing character for each of code page 437's box characters, B3h to DAh, by
// the directions its lines go: single and double alike.
constexpr std::string_view BoxShapes = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(BoxShapes.size() == 0xDA - 0xB3 + 1);

enum class Kind { Latin1, LineDrawing, Block, Ascii };
struct Glyph {
    Kind kind;
    char ch;
};

Glyph GlyphFor(std::uint8_t cp437) {
    if (cp437 >= 0xB3 && cp437 <= 0xDA) return {Kind::LineDrawing, BoxShapes[cp437 - 0xB3]};
    switch (cp437) {
        case 0xB0:  // the three shades
        case 0xB1:
        case 0xB2:
            return {Kind::LineDrawing, 'a'};
        case 0xDB:  // full block, left and right halves, small square
        case 0xDD:
        case 0xDE:
        case 0xFE:
            return {Kind::Block, ' '};
        case 0xDC:  // lower half: the lowest scan line
            return {Kind::LineDrawing, 's'};
        case 0xDF:  // upper half: the highest
            return {Kind::LineDrawing, 'o'};
        case 0xE3:
            return {Kind::LineDrawing, '{'};  // pi
        case 0xF2:
            return {Kind::LineDrawing, 'z'};  // greater or equal
        case 0xF3:
            return {Kind::LineDrawing, 'y'};  // less or equal
        case 0xF9:
            return {Kind::Latin1, '\xB7'};  // bullet operator, as the middle dot
        default:
            break;
    }
    const char32_t unicode = base::Cp437ToUnicode(cp437);
    if (unicode >= 0xA0 && unicode <= 0xFF) return {Kind::Latin1, static_cast<char>(unicode)};
    return {Kind::Ascii, '?'};
}

// A line-drawing character, or a block, as plain text draws it.
char PlainFor(const Glyph& glyph) {
    if (glyph.kind == Kind::Block) return '#';
    switch (glyph.ch) {
        case 'q':
        case 'o':
            return '-';
        case 'x':
            return '|';
        case 'a':
            return '#';
        case 's':
            return '_';
        case 'y':
            return '<';
        case 'z':
            return '>';
        case '{':
            return '?';
        default:
            break;
    }
    return '+';
}

}  // namespace

void Latin1Screen::EndReverse(std::string& out) {
    if (!reverse_) return;
    out.append("\x1b[27m");
    reverse_ = false;
}

void Latin1Screen::UseLineDrawing(bool on, std::string& out) {
    if (lineDrawing_ == on) return;
    out.append(on ? "\x1b(0" : "\x1b(B");
    lineDrawing_ = on;
}

void Latin1Screen::Feed(std::string_view cp437, std::string& out) {
    for (const char c : cp437) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (parse_) {
            case Parse::Text:
                if (c == Esc) {
                    EndReverse(out);
                    out.push_back(c);
                    parse_ = Parse::Escape;
                } else if (byte < 0x20 || byte == 0x7F) {
                    out.push_back(c);
                } else if (byte < 0x80) {
                    EndReverse(out);
                    UseLineDrawing(false, out);
                    out.push_back(c);
                } else {
                    const Glyph glyph = GlyphFor(byte);
                    const bool drawn = glyph.kind == Kind::Block || glyph.kind == Kind::LineDrawing;
                    if (drawn && !escapes_) {
                        out.push_back(PlainFor(glyph));
                    } else if (glyph.kind == Kind::Block) {
                        if (!reverse_) out.append("\x1b[7m");
                        reverse_ = true;
                        out.push_back(' ');
                    } else {
                        EndReverse(out);
                        if (glyph.kind == Kind::LineDrawing) UseLineDrawing(true, out);
                        if (glyph.kind == Kind::Ascii) UseLineDrawing(false, out);
                        out.push_back(glyph.ch);
                    }
                }
                break;
            case Parse::Escape:
                out.push_back(c);
                if (c == '[') {
                    parse_ = Parse::Sequence;
                } else if (byte >= 0x20 && byte <= 0x2F) {
                    parse_ = Parse::Intermediate;
                } else if (c != Esc) {
                    parse_ = Parse::Text;
                }
                break;
            case Parse::Intermediate:
                out.push_back(c);
                if (byte >= 0x30 && byte <= 0x7E) {
                    parse_ = Parse::Text;
                } else if (c == Esc) {
                    parse_ = Parse::Escape;
                }
                break;
            case Parse::Sequence:
                out.push_back(c);
                if (byte >= 0x40 && byte <= 0x7E) {
                    parse_ = Parse::Text;
                } else if (c == Esc) {
                    parse_ = Parse::Escape;
                }
                break;
        }
    }
}

void AppendLatin1AsCp437(std::string_view latin1, std::string& cp437) {
    for (const char c : latin1) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            cp437.push_back(c);
        } else if (byte >= 0xA0) {
            const int mapped = base::UnicodeToCp437(byte);
            if (mapped >= 0) cp437.push_back(static_cast<char>(mapped));
        }
    }
}

}  // namespace tools
