// mervano-build: makes a door directory (MERVANO.CNF, the listing files and the menu pages)
// from the sysop's table of businesses, changing only what changed since the last run.
#include <fstream>
#include <iostream>
#include <system_error>

#include "base/escaped_text.h"
#include "tools/build/directory_files.h"
#include "tools/build/directory_writer.h"
#include "tools/build/registry_table.h"
#include "tools/common/options/command_line.h"

namespace {

constexpr int Refused = 1;
constexpr int BadCall = 2;
// A table of 255 businesses is some hundreds of kilobytes; anything far larger is not one.
constexpr std::streamsize LargestTable = 8 * 1024 * 1024;

struct Options {
    bool force = false;
    std::string town;
    std::string source;
    std::string directory;
};

tools::ParsedCommand ParseOptions(const std::vector<std::string>& args, Options& options) {
    tools::CommandLine line("mervano-build", "<table.csv> <door-directory>",
                            "Makes the door's MERVANO.CNF, listing files and menu pages from a "
                            "table of businesses in CSV.");
    line.Flag("force", "replace files this tool did not make, or that were changed since",
              [&] { options.force = true; })
        .Value("town", "NAME", "name the town on the plain menu pages",
               [&](const std::string& value) {
                   options.town = value;
                   return std::string();
               })
        .Operands(2, 2, "expected the table and the door directory");
    tools::ParsedCommand parsed = line.Parse(args);
    if (parsed.action == tools::CommandAction::Run) {
        options.source = parsed.operands[0];
        options.directory = parsed.operands[1];
    }
    return parsed;
}

// At most one byte more than LargestTable, so that a table that never ends (a device, a
// FIFO) is refused as too large rather than read without end.
bool ReadTable(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.resize(static_cast<std::size_t>(LargestTable) + 1);
    in.read(text.data(), LargestTable + 1);
    text.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const tools::ParsedCommand command = ParseOptions({argv + 1, argv + argc}, options);
    if (command.action == tools::CommandAction::Error) {
        std::cerr << "mervano-build: " << command.text << "\n" << command.usage << "\n";
        return BadCall;
    }
    if (command.action != tools::CommandAction::Run) return tools::PrintAnswer(command);
    std::string csv;
    // Paths and the directory's file names are shown escaped: no control byte reaches the
    // terminal.
    const std::string source = base::Escaped(options.source);
    const std::string directory = base::Escaped(options.directory);
    if (!ReadTable(options.source, csv)) {
        std::cerr << "mervano-build: " << source << ": cannot be read\n";
        return BadCall;
    }
    if (csv.size() > static_cast<std::size_t>(LargestTable)) {
        std::cerr << "mervano-build: " << source << ": larger than " << LargestTable / 1024 / 1024
                  << " MB, which no table of 255 businesses is\n";
        return BadCall;
    }
    const tools::Registry registry = tools::ReadRegistry(csv);
    for (const tools::TableProblem& problem : registry.problems)
        std::cerr << source << ":" << problem.line << ": row " << problem.row << ": "
                  << problem.message << "\n";
    if (!registry.problems.empty()) {
        std::cerr << "mervano-build: the table has " << registry.problems.size()
                  << " fault(s); nothing was written\n";
        return Refused;
    }
    const tools::DirectoryFiles made = tools::MakeDirectoryFiles(registry.businesses, options.town);
    for (const auto& [row, what] : made.cuts)
        std::cerr << source << ": row " << row << ": warning: " << what
                  << " is cut to fit the menu page\n";

    tools::WriteReport report;
    try {
        report = tools::WriteDirectory(options.directory, made.files, options.force);
    } catch (const std::system_error& fault) {
        std::cerr << "mervano-build: " << directory << ": " << base::Escaped(fault.what()) << "\n";
        return BadCall;
    }
    for (const std::string& why : report.refused)
        std::cerr << directory << "/" << base::Escaped(why) << "\n";
    if (!report.refused.empty()) {
        std::cerr << "mervano-build: nothing was written; --force replaces these files\n";
        return Refused;
    }
    for (const std::string& why : report.kept)
        std::cerr << directory << "/" << base::Escaped(why) << "\n";
    for (const std::string& name : report.written) std::cout << "wrote " << name << "\n";
    for (const std::string& name : report.removed) std::cout << "removed " << name << "\n";
    std::cout << registry.businesses.size() << " listings: " << report.written.size()
              << " file(s) written, " << report.removed.size() << " removed, " << report.unchanged
              << " unchanged\n";
    return 0;
}
