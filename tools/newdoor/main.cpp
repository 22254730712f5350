// mervano-newdoor: makes a door directory for a sysop from the sample installed with the
// door, and says what to do next.
#include <iostream>
#include <string>
#include <system_error>

#include "base/escaped_text.h"
#include "base/program_path.h"
#include "base/standard_descriptors.h"
#include "tools/common/options/command_line.h"
#include "tools/newdoor/door_copy.h"

namespace {

namespace fs = std::filesystem;

constexpr int Refused = 1;
constexpr int BadCall = 2;

int Fail(int code, const std::string& message) {
    std::cerr << "mervano-newdoor: " << message << std::endl;
    return code;
}

// A path as the sysop can paste it into a shell.
std::string Quoted(const fs::path& path) {
    std::string text = base::Escaped(path.string());
    if (text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                               "0123456789_./+-:@%") == std::string::npos) {
        return text;
    }
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string NextSteps(const fs::path& door, const fs::path& sample, int files) {
    const std::string dir = Quoted(door);
    return "Made the door directory " + dir + " (" + std::to_string(files) + " files from " +
           Quoted(sample) +
           ").\n"
           "Next:\n"
           "  1. Make it yours: MERVANO.CNF, the menu pages MENU1.ANS and MENU1.ASC ..., the\n"
           "     listing files MERVANO.AAA ... (man mervano.cnf, mervano-menu, mervano-listing).\n"
           "  2. Try it in this terminal:  cd " +
           dir +
           " && mervano\n"
           "  3. Hand it to the user your board runs doors as; the launcher makes node1,\n"
           "     node2 ... in it:  chown -R BOARDUSER " +
           dir +
           "\n"
           "  4. Have the board run, for each caller:  mervano-launch DROPFILE " +
           dir +
           "\n"
           "     (man mervano-launch has each board's setup).\n";
}

}  // namespace

int main(int argc, char** argv) {
    try {
        base::OpenStandardDescriptors();
    } catch (const std::system_error& fault) {
        return Fail(Refused, fault.what());
    }
    const fs::path installed =
        base::BesideThisProgram(MERVANO_SAMPLE_FROM_BINDIR).lexically_normal();
    fs::path sample;
    tools::CommandLine line("mervano-newdoor", "<door-directory>",
                            "Makes a new door directory from the sample that comes with the door.");
    line.Value("sample", "DIR",
               "copy this directory (default: " + base::Escaped(installed.string()) + ")",
               [&](const std::string& value) {
                   if (value.empty()) return std::string("--sample needs a directory");
                   sample = value;
                   return std::string();
               })
        .Operands(1, 1, "expected the door directory to make");
    const tools::ParsedCommand command = line.Parse({argv + 1, argv + argc});
    if (command.action == tools::CommandAction::Error) {
        Fail(BadCall, command.text);
        std::cerr << command.usage << std::endl;
        return BadCall;
    }
    if (command.action != tools::CommandAction::Run) return tools::PrintAnswer(command);

    std::error_code status;
    if (sample.empty()) {
        sample = installed;
        if (!fs::is_directory(sample, status)) {
            return Fail(Refused, "the sample door directory " + base::Escaped(sample.string()) +
                                     " is missing; reinstall the door, or give one with "
                                     "--sample DIR");
        }
    }
    const fs::path target = command.operands[0];
    tools::DoorCopyResult made;
    try {
        made = tools::MakeDoorDirectory(sample, target);
    } catch (const tools::DoorCopyError& fault) {
        return Fail(Refused, fault.what());
    }
    for (const fs::path& skipped : made.skipped) {
        std::cerr << "mervano-newdoor: not copied, neither a file nor a directory: "
                  << base::Escaped(skipped.string()) << "\n";
    }
    const fs::path door = fs::absolute(target, status).lexically_normal();
    std::cout << NextSteps(status ? target : door, fs::absolute(sample, status), made.files)
              << std::flush;
    return std::cout ? 0 : Refused;
}
