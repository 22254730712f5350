// mervano-check: reads a door directory the way the door reads it and reports, one line
// each, what the door would misread, cut, or never show.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

#include "base/escaped_text.h"
#include "base/standard_descriptors.h"
#include "tools/check/directory_checks.h"
#include "tools/check/findings.h"
#include "tools/common/door_readers/quiet_machine.h"
#include "tools/common/options/command_line.h"

namespace {

constexpr int Clean = 0;
constexpr int Found = 1;
constexpr int CannotRead = 2;

}  // namespace

int main(int argc, char** argv) {
    try {
        base::OpenStandardDescriptors();
    } catch (const std::system_error& fault) {
        std::cerr << "mervano-check: " << fault.what() << "\n";
        return CannotRead;
    }
    bool quiet = false;
    tools::CommandLine line("mervano-check", "[door-directory]",
                            "Reads a door directory as the door does and reports each fault.");
    line.Flag("quiet", "print nothing; the exit status tells", [&] { quiet = true; })
        .Operands(0, 1, "expected one door directory at most");
    const tools::ParsedCommand command = line.Parse({argv + 1, argv + argc});
    if (command.action == tools::CommandAction::Error) {
        std::cerr << "mervano-check: " << command.text << "\n" << command.usage << "\n";
        return CannotRead;
    }
    if (command.action != tools::CommandAction::Run) return tools::PrintAnswer(command);
    const std::string directory = command.operands.empty() ? "." : command.operands[0];
    struct stat st {};
    const char* cannot = nullptr;
    const bool found = ::stat(directory.c_str(), &st) == 0;
    if (found && !S_ISDIR(st.st_mode))
        cannot = "not a directory";
    else if (!found || ::access(directory.c_str(), R_OK | X_OK) != 0 ||
             ::chdir(directory.c_str()) != 0)
        cannot = std::strerror(errno);
    if (cannot != nullptr) {
        if (!quiet)
            std::cerr << "mervano-check: " << base::Escaped(directory) << ": " << cannot << "\n";
        return CannotRead;
    }

    // The door reads every file from its current directory; so do its readers here.
    tools::QuietMachine machine;
    tools::Findings findings;
    tools::DirectoryModel model;
    tools::CheckConfig(machine, model, findings);
    tools::CheckListingFiles(model, findings);
    tools::CheckMenuScreens(model, findings);
    tools::CheckDropFile(machine, findings);
    tools::CheckCaseCollisions(findings);
    tools::CheckEncodings(model, findings);

    if (!quiet) {
        for (const tools::Finding& finding : findings.Sorted())
            std::cout << tools::FormatFinding(finding) << "\n";
        std::cerr << "mervano-check: " << base::Escaped(directory) << ": " << model.listings.size()
                  << " listings on " << model.menuPageCount << " menu pages; " << findings.Errors()
                  << " error(s), " << findings.Warnings() << " warning(s)\n";
    }
    // A warning is a finding too: --quiet and CI have only the status to tell them by.
    return findings.Errors() + findings.Warnings() != 0 ? Found : Clean;
}
