#include "tools/console/options.h"

namespace tools {

ParsedCommand ParseConsoleOptions(const std::vector<std::string>& args, ConsoleOptions& options) {
    CommandLine line("mervano-console", "[NODE|SOCKET]",
                     "Lists the doors running, or attaches this terminal to one door's local "
                     "screen and keyboard (Ctrl-] detaches).");
    line.Operands(0, 1, "expected at most one node number or socket path");
    ParsedCommand parsed = line.Parse(args);
    if (parsed.action != CommandAction::Run || parsed.operands.empty()) return parsed;
    const std::string& what = parsed.operands[0];
    options.list = false;
    long node = 0;
    if (ParseCount(what, 65535, node)) {
        options.byNode = true;
        options.node = static_cast<unsigned>(node);
    } else if (what.find('/') != std::string::npos) {
        options.socketPath = what;
    } else {
        const bool digits = what.find_first_not_of("0123456789") == std::string::npos;
        parsed.action = CommandAction::Error;
        parsed.text = digits ? "a node number goes from 0 to 65535"
                             : "'" + what +
                                   "' is neither a node number nor a socket path (a "
                                   "path holds a /)";
        parsed.usage = line.Usage();
    }
    return parsed;
}

}  // namespace tools
