// mervano-launch: starts the door for one call from the drop file a Linux board wrote.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>

#include "tools/common/door_sys_writer.h"
#include "tools/common/drop_file.h"
#include "tools/common/node_directory.h"
#include "tools/common/program_path.h"
#include "tools/common/sysop_log.h"
#include "tools/launcher/caller_line.h"
#include "tools/launcher/launch_options.h"

namespace {

constexpr int BadCall = 2;
constexpr int CannotStart = 127;

const tools::SysopLog& Log() {
    static const tools::SysopLog Log("mervano-launch", STDERR_FILENO);
    return Log;
}

int Fail(int code, const std::string& message) {
    Log().Write(tools::LogLevel::Error, message);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    tools::LaunchOptions launch;
    const tools::ParsedCommand command = tools::ParseLaunchOptions({argv + 1, argv + argc}, launch);
    if (command.action == tools::CommandAction::Error) {
        Fail(BadCall, command.text);
        std::cerr << command.usage << std::endl;
        return BadCall;
    }
    if (command.action != tools::CommandAction::Run) return tools::PrintAnswer(command);
    std::string error;

    tools::CallInfo call;
    try {
        call = tools::ReadDropFile(launch.dropFile, launch.preferAlias);
    } catch (const tools::DropFileError& fault) {
        return Fail(BadCall, fault.what());
    }
    std::error_code status;
    if (!fs::is_directory(launch.doorDir, status)) {
        return Fail(BadCall, "door directory " + launch.doorDir.string() + " not found");
    }
    const fs::path door = launch.doorBinary.empty() ? tools::BesideThisProgram("mervano")
                                                    : fs::absolute(launch.doorBinary);
    if (access(door.c_str(), X_OK) != 0) {
        return Fail(CannotStart, "door program " + door.string() + ": " + std::strerror(errno));
    }
    std::optional<tools::NodeDirectory> node;
    try {
        node = launch.workDir.empty() ? tools::NodeDirectory::ForNode(launch.doorDir, call.node)
                                      : tools::NodeDirectory::At(launch.workDir);
        node->LinkDoorFiles(launch.doorDir);
        tools::WriteDoorSys(*node, call);
    } catch (const tools::NodeDirectoryError& fault) {
        return Fail(CannotStart, fault.what());
    }
    // A handle this process did not inherit leaves the caller where the board put them.
    if (call.commHandle >= 0 && !tools::TakeCallerHandle(call.commHandle, error)) {
        Log().Write(tools::LogLevel::Warning,
                    error + "; the caller stays on standard input/output");
    }
    if (fchdir(node->Fd()) != 0) {
        return Fail(CannotStart,
                    "cannot enter " + node->Path().string() + ": " + std::strerror(errno));
    }
    // The lock on the node lasts as long as the door runs.
    node->HoldAcrossExec();
    char name[] = "mervano";
    char* const doorArgs[] = {name, nullptr};
    execv(door.c_str(), doorArgs);
    return Fail(CannotStart, "cannot start " + door.string() + ": " + std::strerror(errno));
}
