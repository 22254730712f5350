#include "tools/gateway/web/files.h"

#include <fcntl.h>

#include <array>
#include <stdexcept>

#include "base/regular_file.h"

namespace tools {

namespace {

struct Served {
    std::string_view urlPath;
    std::string_view name;
    std::string_view contentType;
};

constexpr std::array<Served, 7> PageFiles{{
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/terminal.js", "terminal.js", "text/javascript; charset=utf-8"},
    {"/terminal.css", "terminal.css", "text/css; charset=utf-8"},
    {"/xterm.mjs", "xterm.mjs", "text/javascript; charset=utf-8"},
    {"/xterm.css", "xterm.css", "text/css; charset=utf-8"},
    {"/terminal.ttf", "terminal.ttf", "font/ttf"},
    {"/favicon.ico", "favicon.ico", "image/vnd.microsoft.icon"},
}};

std::string ReadWhole(const std::filesystem::path& path) {
    try {
        return base::ReadRegularFile(AT_FDCWD, path.string(), WebFiles::SizeLimit);
    } catch (const base::FileReadError& fault) {
        const std::string what =
            fault.Why() == base::FileReadError::Cause::NotRegular ? "not a regular file"
            : fault.Why() == base::FileReadError::Cause::TooLarge
                ? "larger than " + std::to_string(WebFiles::SizeLimit) + " bytes"
                : fault.Detail();
        throw std::runtime_error("web page file " + path.string() + ": " + what +
                                 "; give the page's directory with --web-files");
    }
}

}  // namespace

WebFiles WebFiles::Load(const std::filesystem::path& dir) {
    WebFiles files;
    for (const Served& served : PageFiles) {
        files.files_.push_back(
            WebFile{served.urlPath, served.name, served.contentType, ReadWhole(dir / served.name)});
    }
    return files;
}

const WebFile* WebFiles::Find(std::string_view urlPath) const {
    for (const WebFile& file : files_) {
        if (file.urlPath == urlPath) return &file;
    }
    return nullptr;
}

}  // namespace tools
