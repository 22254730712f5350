#include "tools/telnetd/telnetd_options.h"

#include <charconv>

namespace tools {
namespace {

bool ParseCount(const std::string& text, long max, long& value) {
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && status == std::errc() && end == text.data() + text.size() &&
           value >= 0 && value <= max;
}

}  // namespace

std::optional<TelnetdOptions> ParseTelnetdOptions(const std::vector<std::string>& args,
                                                  std::string& error) {
    TelnetdOptions options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue =
            arg == "--port" || arg == "--listen" || arg == "--door-binary" || arg == "--sessions";
        if (takesValue && i + 1 == args.size()) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        long number = 0;
        if (arg == "--port") {
            if (!ParseCount(args[++i], 65535, number)) {
                error = "--port takes 0 to 65535";
                return std::nullopt;
            }
            options.port = static_cast<std::uint16_t>(number);
        } else if (arg == "--sessions") {
            if (!ParseCount(args[++i], 1000000, number)) {
                error = "--sessions takes a count";
                return std::nullopt;
            }
            options.sessions = number;
        } else if (arg == "--listen") {
            options.listen = args[++i];
        } else if (arg == "--door-binary") {
            options.doorBinary = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1) {
        error = "expected the door directory";
        return std::nullopt;
    }
    options.doorDir = positional[0];
    return options;
}

}  // namespace tools
