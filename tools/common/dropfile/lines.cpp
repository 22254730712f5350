#include "tools/common/dropfile/lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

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

namespace {

std::string KindOfFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a directory";
    return "not a regular file";
}

std::string TooLarge(const std::filesystem::path& path) {
    return "drop file " + path.string() + " is larger than " +
           std::to_string(DropFileLimit / 1024) +
           " KB, which no drop file is: check what the board writes there";
}

}  // namespace

DropLines DropLines::Load(const std::filesystem::path& path) {
    // Non-blocking, so that a FIFO cannot hold the open; it is refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw DropFileError("cannot read drop file " + path.string() + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        throw DropFileError("drop file " + path.string() + " is " + KindOfFile(st.st_mode) +
                            ": the board must write it as a plain file");
    }
    if (st.st_size > static_cast<off_t>(DropFileLimit)) {
        close(fd);
        throw DropFileError(TooLarge(path));
    }
    // One byte past the limit tells a file that grew since it was measured.
    std::string content(DropFileLimit + 1, '\0');
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t n = read(fd, content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            throw DropFileError("cannot read drop file " + path.string() + ": " +
                                std::strerror(error));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got > DropFileLimit) throw DropFileError(TooLarge(path));
    content.resize(got);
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
