// mervano-launch: starts the door for one call from the drop file a Linux board wrote.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "tools/common/door_sys_writer.h"
#include "tools/common/drop_file.h"
#include "tools/common/program_path.h"
#include "tools/common/work_dir.h"
#include "tools/launcher/caller_line.h"
#include "tools/launcher/launch_options.h"

namespace {

constexpr int kBadCall = 2;
constexpr int kCannotStart = 127;

int Fail(int code, const std::string& message) {
    std::cerr << "mervano-launch: " << message << std::endl;
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string error;
    const auto options = tools::ParseLaunchOptions({argv + 1, argv + argc}, error);
    if (!options) return Fail(kBadCall, error + "\n" + tools::kLaunchUsage);

    tools::CallInfo call;
    try {
        call = tools::ReadDropFile(options->dropFile, options->preferAlias);
    } catch (const tools::DropFileError& fault) {
        return Fail(kBadCall, fault.what());
    }
    std::error_code status;
    if (!fs::is_directory(options->doorDir, status)) {
        return Fail(kBadCall, "door directory " + options->doorDir.string() + " not found");
    }
    const fs::path workDir = options->workDir.empty()
                                 ? options->doorDir / ("node" + std::to_string(call.node))
                                 : options->workDir;
    const fs::path door = options->doorBinary.empty() ? tools::BesideThisProgram("mervano")
                                                      : fs::absolute(options->doorBinary);
    if (access(door.c_str(), X_OK) != 0) {
        return Fail(kCannotStart, "door program " + door.string() + ": " + std::strerror(errno));
    }
    try {
        tools::PrepareWorkDir(options->doorDir, workDir);
        tools::WriteDoorSys(workDir, call);
    } catch (const fs::filesystem_error& fault) {
        return Fail(kCannotStart, std::string("working directory: ") + fault.what());
    }
    // A handle this process did not inherit leaves the caller where the board put them.
    if (call.commHandle >= 0 && !tools::TakeCallerHandle(call.commHandle, error)) {
        std::cerr << "mervano-launch: " << error << "; the caller stays on standard input/output"
                  << std::endl;
    }
    if (chdir(workDir.c_str()) != 0) {
        return Fail(kCannotStart, "cannot enter " + workDir.string() + ": " + std::strerror(errno));
    }
    char name[] = "mervano";
    char* const doorArgs[] = {name, nullptr};
    execv(door.c_str(), doorArgs);
    return Fail(kCannotStart, "cannot start " + door.string() + ": " + std::strerror(errno));
}
