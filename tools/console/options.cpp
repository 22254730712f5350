#include "tools/console/options.h"

#include "base/escaped_text.h"

namespace tools {

namespace {

// The node operand; the error line when it is none.
std::string TakeNode(const std::string& what, ConsoleOptions& options) {
    long node = 0;
    if (ParseCount(what, 65535, node)) {
        options.byNode = true;
        options.node = static_cast<unsigned>(node);
        return std::string();
    }
    if (what.find_first_not_of("0123456789") == std::string::npos)
        return "a node number goes from 0 to 65535";
    return std::string();
}

}  // namespace

ParsedCommand ParseConsoleOptions(const std::vector<std::string>& args, ConsoleOptions& options) {
    CommandLine line("mervano-console", "[[DIR] NODE|SOCKET]",
                     "Lists the doors running, or attaches this terminal to one door's local "
                     "screen and keyboard (Ctrl-X hangs the caller up, Ctrl-] detaches).");
    line.Operands(0, 2, "expected a node number, a door directory and a node number, or a socket");
    ParsedCommand parsed = line.Parse(args);
    if (parsed.action != CommandAction::Run || parsed.operands.empty()) return parsed;
    options.list = false;
    const std::string& what = parsed.operands.back();
    std::string wrong = TakeNode(what, options);
    if (parsed.operands.size() == 2) {
        options.doorDir = parsed.operands[0];
        if (wrong.empty() && !options.byNode)
            wrong = "'" + base::Escaped(what) +
                    "' is no node number: a door directory is followed by one";
    } else if (wrong.empty() && !options.byNode) {
        if (what.find('/') != std::string::npos)
            options.socketPath = what;
        else
            wrong = "'" + base::Escaped(what) +
                    "' is neither a node number nor a socket path (a path holds a /; a door "
                    "directory is followed by a node number)";
    }
    if (!wrong.empty()) {
        parsed.action = CommandAction::Error;
        parsed.text = wrong;
        parsed.usage = line.Usage();
    }
    return parsed;
}

}  // namespace tools
