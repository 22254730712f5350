// The web page's files: a fixed few (the page, its script and style, the terminal and its
// font, the page's icon), read into memory when the gateway starts, so that what the web port
// serves is known from the start and no request names a path on the disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct WebFile {
    std::string_view urlPath;  // "/" is the page itself
    std::string_view name;     // in the files' directory
    std::string_view contentType;
    std::string body;
};

class WebFiles {
  public:
    // No file is larger than this.
    static constexpr std::size_t SizeLimit = 4 * 1024 * 1024;

    // Reads every file from `dir`. std::runtime_error naming the file and what is wrong.
    static WebFiles Load(const std::filesystem::path& dir);

    // The file served at `urlPath`, or nullptr.
    const WebFile* Find(std::string_view urlPath) const;
    const std::vector<WebFile>& All() const { return files_; }

  private:
    std::vector<WebFile> files_;
};

}  // namespace tools
