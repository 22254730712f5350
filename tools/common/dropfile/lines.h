// The lines of a drop file and typed access to them, with messages that name file and line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/dropfile/call_info.h"

namespace tools {

// Boards on Linux end lines with CR LF, CR or LF alone; a Ctrl-Z ends the file.
std::vector<std::string> SplitDropLines(std::string_view content);

// No board writes a drop file this large; a longer one is refused unread.
inline constexpr std::size_t DropFileLimit = 64 * 1024;

class DropLines {
  public:
    DropLines(std::string label, std::vector<std::string> lines);
    // Reads the file; DropFileError when it cannot be read, is not a regular file (a FIFO,
    // a device) or is larger than DropFileLimit.
    static DropLines Load(const std::filesystem::path& path);

    const std::string& Label() const { return label_; }
    std::size_t Count() const { return lines_.size(); }

    // DropFileError unless the file holds at least `count` lines.
    void Require(std::size_t count) const;
    // Line `number` (from 1) without surrounding blanks.
    std::string Text(std::size_t number) const;
    // Line `number` as a decimal number in [min, max]; DropFileError otherwise.
    long Number(std::size_t number, std::string_view what, long min, long max) const;
    // `text`, a piece of line `number`, as a decimal number in [min, max].
    long NumberIn(std::size_t number, const std::string& text, std::string_view what, long min,
                  long max) const;
    // Builds the error for line `number`, for checks the readers make themselves.
    DropFileError Fault(std::size_t number, std::string_view what, std::string_view why) const;

  private:
    std::string label_;
    std::vector<std::string> lines_;
};

// The text without leading and trailing blanks and tabs.
std::string Trim(std::string_view text);
// Upper-cases a to z only.
std::string Upper(std::string_view text);

}  // namespace tools
