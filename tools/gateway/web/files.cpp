#include "tools/gateway/web/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tools {

namespace {

struct Served {
    std::string_view urlPath;
    std::string_view name;
    std::string_view contentType;
};

constexpr std::array<Served, 6> PageFiles{{
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/terminal.js", "terminal.js", "text/javascript; charset=utf-8"},
    {"/terminal.css", "terminal.css", "text/css; charset=utf-8"},
    {"/xterm.mjs", "xterm.mjs", "text/javascript; charset=utf-8"},
    {"/xterm.css", "xterm.css", "text/css; charset=utf-8"},
    {"/terminal.ttf", "terminal.ttf", "font/ttf"},
}};

std::string ReadWhole(const std::filesystem::path& path) {
    const auto fault = [&](const std::string& what) {
        return std::runtime_error("web page file " + path.string() + ": " + what +
                                  "; give the page's directory with --web-files");
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fault(std::strerror(errno));
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        throw fault("not a regular file");
    }
    if (static_cast<std::size_t>(status.st_size) > WebFiles::SizeLimit) {
        close(fd);
        throw fault("larger than " + std::to_string(WebFiles::SizeLimit) + " bytes");
    }
    std::string body(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t got = 0;
    while (got < body.size()) {
        const ssize_t n = read(fd, body.data() + got, body.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got != body.size()) throw fault("cannot be read whole");
    return body;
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
