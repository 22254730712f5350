#include "tools/launcher/options.h"

namespace tools {

ParsedCommand ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& options) {
    std::vector<TelnetLayer> telnetFlags;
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
        .Flag("telnet",
              "put the telnet layer between the caller and the door also for --connect or "
              "standard input",
              [&] { telnetFlags.push_back(TelnetLayer::On); })
        .Flag("raw", "no telnet layer, not even for a socket DOOR32.SYS hands over",
              [&] { telnetFlags.push_back(TelnetLayer::Off); })
        .Value("syslog-socket", "PATH",
               "where the system log listens (default $MERVANO_SYSLOG_SOCKET, else /dev/log)",
               [&](const std::string& value) {
                   options.syslogSocket = value;
                   return std::string();
               })
        .Operands(2, 3, "expected a drop file, the door directory and optionally a node directory");
    ParsedCommand parsed = line.Parse(args);
    if (parsed.action == CommandAction::Run && telnetFlags.size() > 1) {
        parsed.action = CommandAction::Error;
        parsed.text = "give --telnet or --raw, once";
        parsed.usage = line.Usage();
        return parsed;
    }
    if (!telnetFlags.empty()) options.telnet = telnetFlags.front();
    if (parsed.action == CommandAction::Run) {
        options.dropFile = parsed.operands[0];
        options.doorDir = parsed.operands[1];
        if (parsed.operands.size() == 3) options.workDir = parsed.operands[2];
    }
    return parsed;
}

}  // namespace tools
