// The launcher's command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/sysop_log.h"
#include "tools/common/options/command_line.h"

namespace tools {

// Whether a telnet layer stands between the caller's connection and the door.
enum class TelnetLayer : std::uint8_t {
    Default,  // for a socket DOOR32.SYS hands over as a telnet line (comm type 2)
    On,       // --telnet: also for --connect or standard input
    Off,      // --raw: the board strips telnet itself
};

struct LaunchOptions {
    std::filesystem::path dropFile;
    std::filesystem::path doorDir;
    std::filesystem::path workDir;     // empty: <doorDir>/node<N>
    std::filesystem::path doorBinary;  // empty: mervano beside the launcher
    bool preferAlias = false;
    // HOST:PORT of a board that listens for its door; empty: none.
    std::string connect;
    TelnetLayer telnet = TelnetLayer::Default;
    // Where the system log listens, for the launcher and the door it starts.
    std::string syslogSocket = base::SystemLogSocket();
};

// Fills `options` from the command line (without the program's name) when it is a run.
ParsedCommand ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& options);

}  // namespace tools
