// Code page 437 as Unicode, for showing the PC's text screen on a UTF-8 terminal. The
// control range shows the glyphs the PC's character generator draws for it.
#pragma once

#include <cstdint>
#include <string>

namespace host {

char32_t Cp437ToUnicode(std::uint8_t ch);
// Appends the UTF-8 form of a character of the Basic Multilingual Plane.
void AppendUtf8(std::string& out, char32_t c);
// Appends the character's UTF-8 form.
void AppendCp437AsUtf8(std::string& out, std::uint8_t ch);

}  // namespace host
