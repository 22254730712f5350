// Code page 437 and Unicode, both ways: for showing the PC's text screen on a UTF-8 terminal
// (the control range shows the glyphs the PC's character generator draws for it), and for
// callers whose terminals speak UTF-8 rather than code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

char32_t Cp437ToUnicode(std::uint8_t ch);
// Appends the UTF-8 form of a character (U+0000 to U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);
// Appends the character's UTF-8 form.
void AppendCp437AsUtf8(std::string& out, std::uint8_t ch);

// Text on its way to a UTF-8 terminal: ASCII and the control bytes stay as they are (the
// terminal acts on them: escape sequences, line ends), the upper half becomes UTF-8.
void AppendCp437TextAsUtf8(std::string& out, std::string_view text);

// The code page 437 byte for a character: ASCII as itself, the upper half from the table;
// -1 when code page 437 has no such character. The control range's glyphs are not mapped
// back, so that no typed or pasted character becomes a control byte.
int UnicodeToCp437(char32_t c);

// The byte of the capital letter code page 437 has for a small one (a to z, and the accented
// and Greek letters whose capitals it has: \x82 e acute gives \x90 E acute); any other byte
// as it is (\x85 a grave, whose capital code page 437 lacks).
std::uint8_t UpperCp437(std::uint8_t ch);
std::string UpperCp437(std::string_view text);

// A character's number as Unicode writes it: "U+00E9", "U+1F600".
std::string CodePoint(char32_t c);

// The UTF-8 character at the start of `text`: its value and its length in bytes, or a length
// of 0 for a malformed one (a stray continuation byte, a cut or overlong sequence, a
// surrogate, a value past U+10FFFF).
struct Utf8Char {
    char32_t value;
    std::size_t length;
};
Utf8Char FirstUtf8(std::string_view text);

// UTF-8 read as it arrives, in pieces of any size, turned into code page 437. Characters
// code page 437 lacks and malformed or overlong sequences give nothing.
class Utf8ToCp437 {
  public:
    void Feed(std::string_view utf8, std::string& out);

  private:
    char32_t partial_ = 0;
    char32_t least_ = 0;  // the smallest value the sequence may encode (no overlong forms)
    int pending_ = 0;     // continuation bytes still to come
};

}  // namespace base
