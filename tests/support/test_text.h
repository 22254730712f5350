// Text helpers for every test: DOS text files, and counting and repeating pieces of output.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// DOS text: every line ends in CR LF, as DOS programs and board software write their files.
inline std::string DosText(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) text.append(line).append("\r\n");
    return text;
}

inline std::string DosText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\r\n");
    return text;
}

// How often `needle` occurs in `haystack`, counted without overlaps.
inline int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        ++n;
    return n;
}

inline std::string Repeat(char ch, std::size_t count) {
    return std::string(count, ch);
}

}  // namespace testsupport
