#include "tools/common/dropfile/lines.h"

#include <fcntl.h>

#include <charconv>

#include "base/regular_file.h"

namespace tools {

std::vector<std::string> SplitDropLines(std::string_view content) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // characters seen since the last line end
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\x1a') break;
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
            continue;
        }
        line.push_back(c);
        open = true;
    }
    if (open) lines.push_back(line);
    return lines;
}

DropLines::DropLines(std::string label, std::vector<std::string> lines)
    : label_(std::move(label)), lines_(std::move(lines)) {}

DropLines DropLines::Load(const std::filesystem::path& path) {
    std::string content;
    try {
        content = base::ReadRegularFile(AT_FDCWD, path.string(), DropFileLimit);
    } catch (const base::FileReadError& fault) {
        switch (fault.Why()) {
            case base::FileReadError::Cause::NotRegular:
                throw DropFileError("drop file " + path.string() + " is " + fault.Detail() +
                                    ": the board must write it as a plain file");
            case base::FileReadError::Cause::TooLarge:
                throw DropFileError("drop file " + path.string() + " is larger than " +
                                    base::SizeInWords(DropFileLimit) +
                                    ", which no drop file is: check what the board writes there");
            case base::FileReadError::Cause::CannotOpen:
            case base::FileReadError::Cause::CannotRead:
                break;
        }
        throw DropFileError("cannot read drop file " + path.string() + ": " + fault.Detail());
    }
    return DropLines(path.filename().string(), SplitDropLines(content));
}

void DropLines::Require(std::size_t count) const {
    if (lines_.size() < count) {
        throw DropFileError(label_ + " is too short: " + std::to_string(lines_.size()) +
                            " lines, at least " + std::to_string(count) + " needed");
    }
}

std::string DropLines::Text(std::size_t number) const {
    Require(number);
    return Trim(lines_[number - 1]);
}

long DropLines::Number(std::size_t number, std::string_view what, long min, long max) const {
    return NumberIn(number, Text(number), what, min, max);
}

long DropLines::NumberIn(std::size_t number, const std::string& text, std::string_view what,
                         long min, long max) const {
    long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+' && first + 1 != last && first[1] != '-') ++first;
    const auto [end, status] = std::from_chars(first, last, value);
    if (text.empty() || status == std::errc::invalid_argument || end != last) {
        throw Fault(number, what, "\"" + text + "\" is not a number");
    }
    if (status == std::errc::result_out_of_range || value < min || value > max) {
        throw Fault(number, what,
                    text + " is outside " + std::to_string(min) + " to " + std::to_string(max));
    }
    return value;
}

DropFileError DropLines::Fault(std::size_t number, std::string_view what,
                               std::string_view why) const {
    return DropFileError(label_ + " line " + std::to_string(number) + " (" + std::string(what) +
                         "): " + std::string(why));
}

std::string Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

}  // namespace tools
