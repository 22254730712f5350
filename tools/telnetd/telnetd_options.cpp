#include "tools/telnetd/telnetd_options.h"

namespace tools {

ParsedCommand ParseTelnetdOptions(const std::vector<std::string>& args, TelnetdOptions& options) {
    CommandLine line("mervano-telnetd", "<door-directory>",
                     "Lets callers try the door over telnet, one at a time.");
    line.Value("port", "N", "the port to listen on (default 2323; 0: any free port)",
               [&](const std::string& value) {
                   long port = 0;
                   if (!ParseCount(value, 65535, port))
                       return std::string("--port takes 0 to 65535");
                   options.port = static_cast<std::uint16_t>(port);
                   return std::string();
               })
        .Value("listen", "ADDR", "the address to listen on (default 127.0.0.1)",
               [&](const std::string& value) {
                   options.listen = value;
                   return std::string();
               })
        .Value("door-binary", "PATH", "the door program (default: mervano beside this one)",
               [&](const std::string& value) {
                   options.doorBinary = value;
                   return std::string();
               })
        .Value("sessions", "N", "stop after N callers (default: until stopped)",
               [&](const std::string& value) {
                   if (!ParseCount(value, 1000000, options.sessions)) {
                       return std::string("--sessions takes a count");
                   }
                   return std::string();
               })
        .Operands(1, 1, "expected the door directory");
    ParsedCommand parsed = line.Parse(args);
    if (parsed.action == CommandAction::Run) options.doorDir = parsed.operands[0];
    return parsed;
}

}  // namespace tools
