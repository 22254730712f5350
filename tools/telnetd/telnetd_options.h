// The telnet server's command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/command_line.h"

namespace tools {

struct TelnetdOptions {
    std::string listen = "127.0.0.1";
    std::uint16_t port = 2323;
    std::filesystem::path doorDir;
    std::filesystem::path doorBinary;  // empty: mervano beside the server
    long sessions = 0;                 // 0: until stopped
};

// Fills `options` from the command line (without the program's name) when it is a run.
ParsedCommand ParseTelnetdOptions(const std::vector<std::string>& args, TelnetdOptions& options);

}  // namespace tools
