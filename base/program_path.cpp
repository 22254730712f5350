#include "base/program_path.h"

namespace base {

std::filesystem::path BesideThisProgram(std::string_view name) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::path(name);
    return self.parent_path() / name;
}

}  // namespace base
