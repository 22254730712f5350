// mervano-console: the sysop's console for the doors running on a caller's line. With no
// operand it lists them; with a node number or a socket path it attaches this terminal.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <system_error>

#include "base/escaped_text.h"
#include "base/standard_descriptors.h"
#include "tools/console/door_finder.h"
#include "tools/console/options.h"
#include "tools/console/session.h"

namespace {

// How long a listing waits for each door to say who it serves.
constexpr int AskMs = 1500;

std::string Elapsed(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string Column(std::string text, std::size_t width) {
    // Counted in characters, not bytes: the caller's name is UTF-8.
    std::size_t shown = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++shown;
    if (shown < width) text.append(width - shown, ' ');
    return text;
}

int ListDoors() {
    std::vector<std::string> looked;
    const std::vector<tools::DoorSocket> doors = tools::FindDoorSockets(&looked);
    if (doors.empty()) {
        std::string where;
        for (const std::string& dir : looked) where += (where.empty() ? "" : ", ") + dir;
        std::cout << "No door is running for this user"
                  << (where.empty() ? " (no console directory exists yet)."
                                    : " (looked in " + base::Escaped(where) + ").")
                  << std::endl;
        return 0;
    }
    std::cout << Column("NODE", 6) << Column("CALLER", 32) << Column("TIME LEFT", 11)
              << Column("CONNECTED", 11) << "SOCKET\n";
    const std::time_t now = std::time(nullptr);
    for (const tools::DoorSocket& door : doors) {
        const tools::DoorAnswer answer = tools::AskDoor(door.path, AskMs);
        const std::string node = door.name.node != 0 ? std::to_string(door.name.node) : "-";
        std::string caller = "(not answering)";
        std::string left = "-";
        std::string connected = "-";
        if (answer.hello) {
            connected = Elapsed(now - answer.hello->startedAt);
            caller = "-";
        }
        if (answer.status) {
            caller = answer.status->caller.empty() ? "-" : answer.status->caller;
            if (answer.status->minutesLeft)
                left = std::to_string(*answer.status->minutesLeft) + " min";
        }
        std::cout << Column(node, 6) << Column(caller, 32) << Column(left, 11)
                  << Column(connected, 11) << base::Escaped(door.path) << "\n";
    }
    std::cout.flush();
    return 0;
}

// The one socket of the door on `node`; empty, with the reason said, when there is none.
std::string SocketOfNode(unsigned node) {
    std::vector<std::string> paths;
    for (const tools::DoorSocket& door : tools::FindDoorSockets())
        if (door.name.node == node) paths.push_back(door.path);
    if (paths.size() == 1) return paths[0];
    if (paths.empty()) {
        std::cerr << "mervano-console: no door is running on node " << node
                  << " (mervano-console with no operand lists them)" << std::endl;
    } else {
        std::cerr << "mervano-console: " << paths.size() << " doors answer for node " << node
                  << "; name one by its socket:\n";
        for (const std::string& path : paths) std::cerr << "  " << base::Escaped(path) << "\n";
        std::cerr.flush();
    }
    return std::string();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        base::OpenStandardDescriptors();
    } catch (const std::system_error& fault) {
        std::cerr << "mervano-console: " << fault.what() << std::endl;
        return 1;
    }
    tools::ConsoleOptions options;
    const tools::ParsedCommand command =
        tools::ParseConsoleOptions({argv + 1, argv + argc}, options);
    if (command.action == tools::CommandAction::Error) {
        std::cerr << "mervano-console: " << command.text << "\n" << command.usage << std::endl;
        return 2;
    }
    if (command.action != tools::CommandAction::Run) return tools::PrintAnswer(command);
    if (options.list) return ListDoors();
    const std::string path = options.byNode ? SocketOfNode(options.node) : options.socketPath;
    if (path.empty()) return 1;
    const tools::SessionEnd end = tools::AttachConsole(path, STDIN_FILENO, STDOUT_FILENO);
    if (!end.message.empty())
        (end.exitCode == 0 ? std::cout : std::cerr)
            << (end.exitCode == 0 ? "" : "mervano-console: ") << base::Escaped(end.message)
            << std::endl;
    return end.exitCode;
}
