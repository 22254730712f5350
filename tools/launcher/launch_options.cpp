#include "tools/launcher/launch_options.h"

namespace tools {

ParsedCommand ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& options) {
    CommandLine line("mervano-launch", "<drop-file> <door-directory> [node-directory]",
                     "Starts the door for one caller from the drop file a board wrote.");
    line.Value("door-binary", "PATH", "the door program (default: mervano beside this one)",
               [&](const std::string& value) {
                   options.doorBinary = value;
                   return std::string();
               })
        .Flag("alias", "DOOR32.SYS: the caller's alias, not the real name",
              [&] { options.preferAlias = true; })
        .Value("connect", "HOST:PORT",
               "connect to a board that listens for its door (ENiGMA's io: socket) and make "
               "that connection the caller's line",
               [&](const std::string& value) {
                   options.connect = value;
                   return std::string();
               })
        .Value("syslog-socket", "PATH", "where the system log listens (default /dev/log)",
               [&](const std::string& value) {
                   options.syslogSocket = value;
                   return std::string();
               })
        .Operands(2, 3, "expected a drop file, the door directory and optionally a node directory");
    ParsedCommand parsed = line.Parse(args);
    if (parsed.action == CommandAction::Run) {
        options.dropFile = parsed.operands[0];
        options.doorDir = parsed.operands[1];
        if (parsed.operands.size() == 3) options.workDir = parsed.operands[2];
    }
    return parsed;
}

}  // namespace tools
