// The launcher's command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct LaunchOptions {
    std::filesystem::path dropFile;
    std::filesystem::path doorDir;
    std::filesystem::path workDir;     // empty: <doorDir>/node<N>
    std::filesystem::path doorBinary;  // empty: mervano beside the launcher
    bool preferAlias = false;
};

inline constexpr const char* LaunchUsage =
    "usage: mervano-launch [--door-binary PATH] [--alias] <drop-file> <door-directory> "
    "[node-directory]";

// The options, or nothing when the command line is wrong (`error` then says why).
std::optional<LaunchOptions> ParseLaunchOptions(const std::vector<std::string>& args,
                                                std::string& error);

}  // namespace tools
