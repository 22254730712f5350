// The sysop's text, in UTF-8, taken into code page 437 as the door shows it: the typographic
// characters a spreadsheet or word processor puts in (curly quotes, dashes, the ellipsis,
// no-break spaces) written as the plain ones code page 437 has, and whatever it has no place
// for named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct Cp437Text {
    std::string text;  // code page 437; what could not be taken is left out
    // What could not be taken, each character once: a byte that is not UTF-8 (the first
    // only), a control character, a character code page 437 does not have.
    std::vector<std::string> faults;
    // The typographic characters written as plain ones, each once: "\"’\" (U+2019) as \"'\"".
    std::vector<std::string> plain;
};

// `utf8` in code page 437; a line end (LF) is kept where `lines` allows it, and a fault
// otherwise.
Cp437Text ToCp437(std::string_view utf8, bool lines);

// The typographic characters written as plain ones, in one line for the sysop; empty when
// there were none.
std::string PlainNote(const Cp437Text& taken);

// A character named in a message, always valid UTF-8 and safe on a terminal: "\"é\" (U+00E9)",
// or "an invisible character (U+202E)" for one that would hide or reorder the text around it.
std::string DescribeCharacter(char32_t c);

}  // namespace tools
