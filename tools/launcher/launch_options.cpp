#include "tools/launcher/launch_options.h"

namespace tools {

std::optional<LaunchOptions> ParseLaunchOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    LaunchOptions options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--door-binary") {
            if (i + 1 == args.size()) {
                error = "--door-binary needs a path";
                return std::nullopt;
            }
            options.doorBinary = args[++i];
        } else if (arg == "--alias") {
            options.preferAlias = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() < 2 || positional.size() > 3) {
        error = "expected a drop file, the door directory and optionally a node directory";
        return std::nullopt;
    }
    options.dropFile = positional[0];
    options.doorDir = positional[1];
    if (positional.size() == 3) options.workDir = positional[2];
    return options;
}

}  // namespace tools
