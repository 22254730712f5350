// Puts the files made from the table into the door directory, changing only what changed,
// and keeps a manifest there of the files this tool made, with a hash of each one's
// contents. A file it did not make, or that was changed since, is replaced only when forced;
// a link is never written through.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tools {

// The manifest's name in the door directory.
inline constexpr const char* ManifestName = "mervano-build.manifest";

struct WriteReport {
    std::vector<std::string> written;
    std::vector<std::string> removed;
    std::size_t unchanged = 0;
    // Files in the way (not made here, changed since, a link, not a regular file), each
    // with the reason; nothing at all is written when there are any.
    std::vector<std::string> refused;
    // Files left as they are, with the reason (made here once, no longer made, changed since).
    std::vector<std::string> kept;
};

// Writes `files` into `directory` (made when it does not exist). A system error (the
// directory cannot be made or read, a write fails) throws std::system_error, whose what()
// names the file or says what could not be done with the directory, for a line that names
// the directory first.
WriteReport WriteDirectory(const std::string& directory,
                           const std::map<std::string, std::string>& files, bool force);

// The hash the manifest keeps of a file's contents: 64-bit FNV-1a, in 16 hex digits. It
// tells an edited file from the one made here; it is no defence against a forger.
std::string ContentHash(const std::string& contents);

}  // namespace tools
