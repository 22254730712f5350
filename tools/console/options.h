// The console's command line.
#pragma once

#include <string>
#include <vector>

#include "tools/common/options/command_line.h"

namespace tools {

struct ConsoleOptions {
    bool list = true;  // no operand: list the doors
    bool byNode = false;
    unsigned node = 0;
    std::string doorDir;     // with a node: the door directory it runs for (empty: any)
    std::string socketPath;  // the operand, when it names a socket
};

// Fills `options` from the command line (without the program's name) when it is a run.
ParsedCommand ParseConsoleOptions(const std::vector<std::string>& args, ConsoleOptions& options);

}  // namespace tools
