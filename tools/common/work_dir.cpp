#include "tools/common/work_dir.h"

#include "tools/common/drop_file.h"

namespace tools {

namespace fs = std::filesystem;

bool IsDropFileName(std::string_view fileName) {
    return DropKindOf(fileName) != DropKind::None;
}

void PrepareWorkDir(const fs::path& doorDir, const fs::path& workDir) {
    fs::create_directories(workDir);
    const fs::path source = fs::canonical(doorDir);
    for (const auto& entry : fs::directory_iterator(source)) {
        const fs::path name = entry.path().filename();
        if (!entry.is_regular_file() || IsDropFileName(name.string())) continue;
        const fs::path link = workDir / name;
        const fs::file_status status = fs::symlink_status(link);
        if (fs::is_symlink(status)) {
            fs::remove(link);
        } else if (fs::exists(status)) {
            continue;
        }
        fs::create_symlink(entry.path(), link);
    }
    for (const auto& entry : fs::directory_iterator(workDir)) {
        if (entry.is_symlink() && !fs::exists(entry.status())) fs::remove(entry.path());
    }
}

}  // namespace tools
