// The telnet server's command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct TelnetdOptions {
    std::string listen = "127.0.0.1";
    std::uint16_t port = 2323;
    std::filesystem::path doorDir;
    std::filesystem::path doorBinary;  // empty: mervano beside the server
    long sessions = 0;                 // 0: until stopped
};

inline constexpr const char* TelnetdUsage =
    "usage: mervano-telnetd [--port N] [--listen ADDR] [--door-binary PATH] [--sessions N] "
    "<door-directory>";

// The options, or nothing when the command line is wrong (`error` then says why).
std::optional<TelnetdOptions> ParseTelnetdOptions(const std::vector<std::string>& args,
                                                  std::string& error);

}  // namespace tools
