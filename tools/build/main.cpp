// mervano-build: makes a door directory (MERVANO.CNF, the listing files and the menu pages)
// from the sysop's table of businesses, changing only what changed since the last run.
#include <fcntl.h>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "base/escaped_text.h"
#include "base/regular_file.h"
#include "base/standard_descriptors.h"
#include "tools/build/cp437_text.h"
#include "tools/build/directory_files.h"
#include "tools/build/directory_writer.h"
#include "tools/build/logo_file.h"
#include "tools/build/menu_pages.h"
#include "tools/build/registry_table.h"
#include "tools/common/dropfile/lines.h"
#include "tools/common/options/command_line.h"

namespace {

constexpr int Refused = 1;
constexpr int BadCall = 2;
// A table of 255 businesses is some hundreds of kilobytes; anything far larger is not one.
constexpr std::size_t LargestTable = 8 * 1024 * 1024;
// A logo of three short lines is some hundreds of bytes.
constexpr std::size_t LargestLogo = 64 * 1024;

struct Options {
    bool force = false;
    tools::MenuHeading heading{tools::SampleLogo(), ""};
    std::string townNote;  // what of the town was written in plain characters
    std::string logo;      // the logo's file; empty for the sample's
    std::string source;
    std::string directory;
};

tools::ParsedCommand ParseOptions(const std::vector<std::string>& args, Options& options) {
    tools::CommandLine line("mervano-build", "<table.csv> <door-directory>",
                            "Makes the door's MERVANO.CNF, listing files and menu pages from a "
                            "table of businesses in CSV.");
    line.Flag("force", "replace files this tool did not make, or that were changed since",
              [&] { options.force = true; })
        .Value("town", "NAME", "name the town in the menu pages' heading",
               [&](const std::string& value) {
                   const tools::Cp437Text town = tools::ToCp437(value, false);
                   if (!town.faults.empty()) return "--town: " + town.faults[0];
                   options.heading.town = tools::Trim(town.text);
                   options.townNote = tools::PlainNote(town);
                   return std::string();
               })
        .Value("logo", "FILE", "draw the ANSI menu pages' logo from FILE (UTF-8, 3 lines)",
               [&](const std::string& value) {
                   options.logo = value;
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

// A file of the sysop's (the table, the logo), refused before a byte is read unless it is a
// regular file (a FIFO would hold the run for ever, a device never end), and refused when it
// is larger than `limit`, which `nothing` explains. std::runtime_error with the sysop's line
// when it cannot be had.
std::string ReadSysopFile(const std::string& path, const char* what, std::size_t limit,
                          const char* nothing) {
    try {
        return base::ReadRegularFile(AT_FDCWD, path, limit);
    } catch (const base::FileReadError& fault) {
        const std::string shown = base::Escaped(path);
        switch (fault.Why()) {
            case base::FileReadError::Cause::NotRegular:
                throw std::runtime_error(shown + ": is " + fault.Detail() + ": give the " + what +
                                         " as a plain file");
            case base::FileReadError::Cause::TooLarge:
                throw std::runtime_error(shown + ": larger than " + base::SizeInWords(limit) +
                                         ", which " + nothing + " is");
            case base::FileReadError::Cause::CannotOpen:
            case base::FileReadError::Cause::CannotRead:
                break;
        }
        throw std::runtime_error(shown + ": cannot be read: " + fault.Detail());
    }
}

// The sysop's logo in the heading; false, the faults told, when it cannot be used.
bool TakeLogo(const std::string& path, const std::string& text, tools::MenuHeading& heading) {
    const tools::Logo logo = tools::ReadLogo(text);
    const std::string shown = base::Escaped(path);
    for (const tools::LogoNote& note : logo.warnings)
        std::cerr << shown << ":" << note.line << ": warning: " << note.message << "\n";
    for (const tools::LogoNote& note : logo.problems)
        std::cerr << shown << ":" << note.line << ": " << note.message << "\n";
    if (!logo.problems.empty()) return false;
    heading.logo = logo.rows;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        base::OpenStandardDescriptors();
    } catch (const std::system_error& fault) {
        std::cerr << "mervano-build: " << fault.what() << "\n";
        return BadCall;
    }
    Options options;
    const tools::ParsedCommand command = ParseOptions({argv + 1, argv + argc}, options);
    if (command.action == tools::CommandAction::Error) {
        std::cerr << "mervano-build: " << command.text << "\n" << command.usage << "\n";
        return BadCall;
    }
    if (command.action != tools::CommandAction::Run) return tools::PrintAnswer(command);
    std::string csv;
    std::string logo;
    // Paths and the directory's file names are shown escaped: no control byte reaches the
    // terminal.
    const std::string source = base::Escaped(options.source);
    const std::string directory = base::Escaped(options.directory);
    try {
        csv = ReadSysopFile(options.source, "table", LargestTable, "no table of 255 businesses");
        if (!options.logo.empty())
            logo = ReadSysopFile(options.logo, "logo", LargestLogo, "no logo of 3 lines");
    } catch (const std::runtime_error& fault) {
        std::cerr << "mervano-build: " << fault.what() << "\n";
        return BadCall;
    }
    if (!options.townNote.empty())
        std::cerr << "mervano-build: warning: --town: " << options.townNote << "\n";
    if (!options.logo.empty() && !TakeLogo(options.logo, logo, options.heading)) {
        std::cerr << "mervano-build: the logo cannot be drawn; nothing was written\n";
        return Refused;
    }
    const tools::Registry registry = tools::ReadRegistry(csv);
    // The table's order, a row's warnings before its faults.
    std::vector<std::pair<const tools::TableProblem*, bool>> notes;
    for (const tools::TableProblem& warning : registry.warnings) notes.emplace_back(&warning, true);
    for (const tools::TableProblem& problem : registry.problems)
        notes.emplace_back(&problem, false);
    std::stable_sort(notes.begin(), notes.end(),
                     [](const auto& a, const auto& b) { return a.first->row < b.first->row; });
    for (const auto& [note, warning] : notes)
        std::cerr << source << ":" << note->line << ": row " << note->row << ": "
                  << (warning ? "warning: " : "") << note->message << "\n";
    if (!registry.problems.empty()) {
        std::cerr << "mervano-build: the table has " << registry.problems.size()
                  << " fault(s); nothing was written\n";
        return Refused;
    }
    const tools::DirectoryFiles made =
        tools::MakeDirectoryFiles(registry.businesses, options.heading);
    for (const auto& [row, what] : made.cuts)
        std::cerr << source << ": row " << row << ": warning: " << what
                  << " is cut to fit the menu page\n";
    for (const std::string& what : made.headingCuts)
        std::cerr << "mervano-build: warning: " << what << "\n";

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
    // Removed names come from the manifest, which anyone who can write the directory can edit.
    for (const std::string& name : report.written) std::cout << "wrote " << name << "\n";
    for (const std::string& name : report.removed)
        std::cout << "removed " << base::Escaped(name) << "\n";
    std::cout << registry.businesses.size() << " listings: " << report.written.size()
              << " file(s) written, " << report.removed.size() << " removed, " << report.unchanged
              << " unchanged\n";
    return 0;
}
