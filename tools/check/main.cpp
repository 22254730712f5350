// mervano-check: reads a door directory the way the door reads it and reports, one line
// each, what the door would misread, cut, or never show.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "tools/check/directory_checks.h"
#include "tools/check/findings.h"
#include "tools/check/quiet_machine.h"
#include "tools/common/escaped_text.h"

namespace {

constexpr int Clean = 0;
constexpr int Found = 1;
constexpr int CannotRead = 2;

constexpr const char* Usage =
    "usage: mervano-check [--quiet] [DIRECTORY]\n"
    "Reads the door directory (the current one by default) as the door reads it and prints\n"
    "each fault as FILE:LINE:COLUMN: error|warning: MESSAGE. Exit status 0 when there is no\n"
    "error, 1 with errors, 2 when the directory cannot be read.\n"
    "  --quiet  print nothing; the exit status tells\n";

}  // namespace

int main(int argc, char** argv) {
    static const option Long[] = {{"quiet", no_argument, nullptr, 'q'},
                                  {"help", no_argument, nullptr, 'h'},
                                  {nullptr, 0, nullptr, 0}};
    bool quiet = false;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "+qh", Long, nullptr)) != -1) {
        if (c == 'q') {
            quiet = true;
        } else if (c == 'h') {
            std::cout << Usage;
            return Clean;
        } else {
            std::cerr << "mervano-check: unknown option " << tools::Escaped(argv[optind - 1])
                      << "\n"
                      << Usage;
            return CannotRead;
        }
    }
    if (argc - optind > 1) {
        std::cerr << "mervano-check: one directory at a time\n" << Usage;
        return CannotRead;
    }
    const std::string directory = optind < argc ? argv[optind] : ".";
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::access(directory.c_str(), R_OK | X_OK) != 0 || ::chdir(directory.c_str()) != 0) {
        if (!quiet)
            std::cerr << "mervano-check: " << tools::Escaped(directory) << ": "
                      << (errno != 0 ? std::strerror(errno) : "not a directory") << "\n";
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

    if (!quiet) {
        for (const tools::Finding& finding : findings.Sorted())
            std::cout << tools::FormatFinding(finding) << "\n";
        std::cerr << "mervano-check: " << tools::Escaped(directory) << ": " << model.listings.size()
                  << " listings on " << model.menuPageCount << " menu pages; " << findings.Errors()
                  << " error(s), " << findings.Warnings() << " warning(s)\n";
    }
    return findings.Errors() != 0 ? Found : Clean;
}
