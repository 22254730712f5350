// mervano-console: the sysop's console for the doors running on a caller's line. With no
// operand it lists them; with a node number (within a door directory, when one is given) or
// a socket path it attaches this terminal.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <system_error>

#include "base/escaped_text.h"
#include "base/standard_descriptors.h"
#include "tools/console/columns.h"
#include "tools/console/door_finder.h"
#include "tools/console/options.h"
#include "tools/console/session.h"

namespace {

std::string Elapsed(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string OrDash(const std::string& text) {
    return text.empty() ? "-" : base::Escaped(text);
}

std::string NodeText(unsigned node) {
    return node != 0 ? std::to_string(node) : "-";
}

void PrintNotes(const std::vector<std::string>& notes) {
    for (const std::string& note : notes)
        std::cout << "Not looked in: " << base::Escaped(note) << ".\n";
}

// One door's line of the listing, column by column.
struct ListedDoor {
    std::string node, caller, left, connected, directory, gateway, board, socket;
};

int ListDoors() {
    const tools::FoundDoors found = tools::FindDoorSockets();
    if (found.sockets.empty()) {
        std::string where;
        for (const std::string& dir : found.looked) where += (where.empty() ? "" : ", ") + dir;
        std::cout << "No door is running for this user";
        if (!where.empty())
            std::cout << " (looked in " << base::Escaped(where) << ").\n";
        else if (found.notes.empty())
            std::cout << " (no console directory exists yet).\n";
        else
            std::cout << ".\n";
        PrintNotes(found.notes);
        std::cout.flush();
        return 0;
    }
    const std::vector<tools::DoorAnswer> answers = tools::AskDoors(found.sockets, true);
    const std::time_t now = std::time(nullptr);
    std::vector<ListedDoor> rows;
    bool gateways = false;
    bool boards = false;
    for (std::size_t i = 0; i < found.sockets.size(); ++i) {
        const tools::DoorAnswer& answer = answers[i];
        ListedDoor row{
            NodeText(found.sockets[i].name.node), "(not answering)", "-", "-", "-", "-", "-",
            base::Escaped(found.sockets[i].path)};
        if (answer.hello) {
            row.connected = Elapsed(now - answer.hello->startedAt);
            row.caller = "-";
            row.directory = OrDash(answer.hello->directory);
            row.gateway = OrDash(answer.hello->gateway);
            row.board = OrDash(answer.hello->board);
            gateways = gateways || !answer.hello->gateway.empty();
            boards = boards || !answer.hello->board.empty();
        }
        if (answer.status) {
            row.caller = OrDash(answer.status->caller);
            if (answer.status->minutesLeft)
                row.left = std::to_string(*answer.status->minutesLeft) + " min";
        }
        rows.push_back(row);
    }
    // The door directory and the gateway take what room their longest needs.
    std::size_t directoryWidth = std::string_view("DOOR DIRECTORY").size();
    std::size_t gatewayWidth = std::string_view("GATEWAY").size();
    std::size_t boardWidth = std::string_view("BOARD").size();
    for (const ListedDoor& row : rows) {
        directoryWidth = std::max(directoryWidth, tools::Columns(row.directory));
        gatewayWidth = std::max(gatewayWidth, tools::Columns(row.gateway));
        boardWidth = std::max(boardWidth, tools::Columns(row.board));
    }
    const auto line = [&](const ListedDoor& row) {
        std::string text = tools::PadToColumns(row.node, 6) + tools::PadToColumns(row.caller, 32) +
                           tools::PadToColumns(row.left, 11) +
                           tools::PadToColumns(row.connected, 11) +
                           tools::PadToColumns(row.directory, directoryWidth + 2);
        if (gateways) text += tools::PadToColumns(row.gateway, gatewayWidth + 2);
        if (boards) text += tools::PadToColumns(row.board, boardWidth + 2);
        return text + row.socket + "\n";
    };
    std::cout << line({"NODE", "CALLER", "TIME LEFT", "CONNECTED", "DOOR DIRECTORY", "GATEWAY",
                       "BOARD", "SOCKET"});
    for (const ListedDoor& row : rows) std::cout << line(row);
    PrintNotes(found.notes);
    std::cout.flush();
    return 0;
}

// The one socket of the door on `node` (of the door directory `doorDir`, when given); empty,
// with the reason said, when there is none or more than one.
std::string SocketOfNode(const std::string& doorDir, unsigned node) {
    std::string wanted;
    if (!doorDir.empty()) {
        std::error_code error;
        wanted = std::filesystem::canonical(doorDir, error).string();
        if (error) {
            std::cerr << "mervano-console: door directory " << base::Escaped(doorDir) << ": "
                      << error.message() << std::endl;
            return std::string();
        }
    }
    std::vector<tools::DoorSocket> onNode;
    for (const tools::DoorSocket& door : tools::FindDoorSockets().sockets)
        if (door.name.node == node) onNode.push_back(door);
    const std::vector<tools::DoorAnswer> answers = tools::AskDoors(onNode, false);
    std::vector<std::size_t> matches;
    std::set<std::string> directories;
    for (std::size_t i = 0; i < onNode.size(); ++i) {
        const auto& hello = answers[i].hello;
        if (hello) directories.insert(hello->directory);
        if (wanted.empty() || (hello && hello->directory == wanted)) matches.push_back(i);
    }
    if (matches.size() == 1) return onNode[matches[0]].path;
    const std::string of = wanted.empty() ? "" : " of " + base::Escaped(wanted);
    if (matches.empty()) {
        std::cerr << "mervano-console: no door is running on node " << node << of;
        if (!directories.empty()) {
            std::string others;
            for (const std::string& dir : directories)
                others += (others.empty() ? "" : ", ") + OrDash(dir);
            std::cerr << "; node " << node << " runs for " << others;
        }
        std::cerr << " (mervano-console with no operand lists them)" << std::endl;
        return std::string();
    }
    std::cerr << "mervano-console: " << matches.size() << " doors answer for node " << node << of
              << "; name one by "
              << (wanted.empty() && directories.size() > 1
                      ? "its door directory (mervano-console DIR " + std::to_string(node) +
                            ") or its socket:\n"
                      : "its socket:\n");
    for (const std::size_t i : matches) {
        std::cerr << "  " << base::Escaped(onNode[i].path);
        if (const auto& hello = answers[i].hello) {
            std::cerr << "  " << OrDash(hello->directory);
            if (!hello->gateway.empty()) std::cerr << "  gateway " << base::Escaped(hello->gateway);
            if (!hello->board.empty()) std::cerr << "  board " << base::Escaped(hello->board);
        } else {
            std::cerr << "  (not answering)";
        }
        std::cerr << "\n";
    }
    std::cerr.flush();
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
    const std::string path =
        options.byNode ? SocketOfNode(options.doorDir, options.node) : options.socketPath;
    if (path.empty()) return 1;
    if (const std::string refused = tools::RefusedSocket(path); !refused.empty()) {
        std::cerr << "mervano-console: " << base::Escaped(refused) << std::endl;
        return 1;
    }
    const tools::SessionEnd end = tools::AttachConsole(path, STDIN_FILENO, STDOUT_FILENO);
    if (!end.message.empty())
        (end.exitCode == 0 ? std::cout : std::cerr)
            << (end.exitCode == 0 ? "" : "mervano-console: ") << base::Escaped(end.message)
            << std::endl;
    return end.exitCode;
}
