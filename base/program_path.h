// Where the tools find the door program.
#pragma once

#include <filesystem>
#include <string_view>

namespace base {

// `name` in the directory of the running program.
std::filesystem::path BesideThisProgram(std::string_view name);

}  // namespace base
