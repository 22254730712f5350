// A new door directory for a sysop, copied from a sample one (the installed sample by
// default). Nothing that is already there is overwritten, and no link is followed where the
// copy writes.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace tools {

// The copy could not be made; what() is one line saying why and what to do. Whatever the
// copy had made is gone again.
class DoorCopyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct DoorCopyResult {
    int files = 0;
    // Entries of the sample that are neither a file nor a directory (a link, say): not copied.
    std::vector<std::filesystem::path> skipped;
};

// Copies the files and directories of `sample` into `target`, which must be missing (it is
// made) or an empty directory, and not a symbolic link. Files are made 0644 and directories
// 0755, less the umask.
DoorCopyResult MakeDoorDirectory(const std::filesystem::path& sample,
                                 const std::filesystem::path& target);

}  // namespace tools
