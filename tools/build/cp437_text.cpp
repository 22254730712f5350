#include "tools/build/cp437_text.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/escaped_text.h"

namespace tools {

namespace {

struct PlainForm {
    char32_t typographic;
    std::string_view plain;
};

// What spreadsheets and word processors put in for what was typed, and what was typed.
constexpr PlainForm PlainForms[] = {
    {0x00A0, " "},  {0x2007, " "},  {0x202F, " "},                                    // spaces
    {0x2010, "-"},  {0x2011, "-"},  {0x2012, "-"},  {0x2013, "-"},  {0x2014, "-"},    // dashes
    {0x2015, "-"},  {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"},  {0x201B, "'"},    // quotes
    {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""}, {0x2026, "..."},  // ...
};

const PlainForm* PlainFormOf(char32_t c) {
    for (const PlainForm& form : PlainForms)
        if (form.typographic == c) return &form;
    return nullptr;
}

std::string HexByte(unsigned char byte) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    return std::string{Digits[byte >> 4], Digits[byte & 0xF]};
}

void AddOnce(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

}  // namespace

std::string PlainNote(const Cp437Text& taken) {
    std::string list;
    for (const std::string& plain : taken.plain) list += (list.empty() ? "" : ", ") + plain;
    return list.empty() ? list : "taken as the plain characters code page 437 has: " + list;
}

std::string DescribeCharacter(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return "a control character (" + base::CodePoint(c) + ")";
    std::string text;
    base::AppendUtf8(text, c);
    if (base::Escaped(text) != text) return "an invisible character (" + base::CodePoint(c) + ")";
    return "\"" + text + "\" (" + base::CodePoint(c) + ")";
}

Cp437Text ToCp437(std::string_view utf8, bool lines) {
    Cp437Text out;
    bool notUtf8 = false;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const base::Utf8Char next = base::FirstUtf8(utf8.substr(at));
        if (next.length == 0) {
            if (!notUtf8)
                out.faults.push_back("the byte " + HexByte(static_cast<unsigned char>(utf8[at])) +
                                     "h is not UTF-8 (save it as UTF-8)");
            notUtf8 = true;
            ++at;
            continue;
        }
        at += next.length;
        const char32_t c = next.value;
        if (c == '\n') {
            if (lines)
                out.text += '\n';
            else
                AddOnce(out.faults, "a line end in a text of one line");
            continue;
        }
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            AddOnce(out.faults, DescribeCharacter(c));
            continue;
        }
        if (const PlainForm* form = PlainFormOf(c)) {
            out.text += form->plain;
            AddOnce(out.plain, DescribeCharacter(c) + " as \"" + std::string(form->plain) + "\"");
            continue;
        }
        const int ch = base::UnicodeToCp437(c);
        if (ch < 0) {
            AddOnce(out.faults,
                    DescribeCharacter(c) + " is not in code page 437, which the door shows");
            continue;
        }
        out.text += static_cast<char>(ch);
    }
    return out;
}

}  // namespace tools
