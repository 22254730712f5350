// mervano-build: makes a door directory (MERVANO.CNF, the listing files and the menu pages)
// from the sysop's table of businesses, changing only what changed since the last run.
#include <getopt.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "tools/build/directory_files.h"
#include "tools/build/directory_writer.h"
#include "tools/build/registry_table.h"

namespace {

constexpr int Refused = 1;
constexpr int BadCall = 2;
// A table of 255 businesses is some hundreds of kilobytes; anything far larger is not one.
constexpr std::streamsize LargestTable = 8 * 1024 * 1024;

constexpr const char* Usage =
    "usage: mervano-build [--force] [--town NAME] SOURCE.csv DIRECTORY\n"
    "Makes the door's MERVANO.CNF, listing files and menu pages in DIRECTORY from a table\n"
    "of businesses in CSV (UTF-8; columns name, category, address, phone, hours,\n"
    "description, and any number of line columns).\n"
    "  --force      replace files this tool did not make, or that were changed since\n"
    "  --town NAME  name the town on the plain menu pages\n";

struct Options {
    bool force = false;
    std::string town;
    std::string source;
    std::string directory;
};

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    static const option Long[] = {{"force", no_argument, nullptr, 'f'},
                                  {"town", required_argument, nullptr, 't'},
                                  {"help", no_argument, nullptr, 'h'},
                                  {nullptr, 0, nullptr, 0}};
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "+ft:h", Long, nullptr)) != -1) {
        switch (c) {
            case 'f':
                options.force = true;
                break;
            case 't':
                options.town = optarg;
                break;
            case 'h':
                std::cout << Usage;
                std::exit(0);
            default:
                error = "unknown option " + std::string(argv[optind - 1]);
                return false;
        }
    }
    if (argc - optind != 2) {
        error = "give the table and the directory";
        return false;
    }
    options.source = argv[optind];
    options.directory = argv[optind + 1];
    return true;
}

bool ReadTable(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::cerr << "mervano-build: " << error << "\n" << Usage;
        return BadCall;
    }
    std::string csv;
    if (!ReadTable(options.source, csv)) {
        std::cerr << "mervano-build: " << options.source << ": cannot be read\n";
        return BadCall;
    }
    if (csv.size() > static_cast<std::size_t>(LargestTable)) {
        std::cerr << "mervano-build: " << options.source << ": larger than "
                  << LargestTable / 1024 / 1024 << " MB, which no table of 255 businesses is\n";
        return BadCall;
    }
    const tools::Registry registry = tools::ReadRegistry(csv);
    for (const tools::TableProblem& problem : registry.problems)
        std::cerr << options.source << ":" << problem.line << ": row " << problem.row << ": "
                  << problem.message << "\n";
    if (!registry.problems.empty()) {
        std::cerr << "mervano-build: the table has " << registry.problems.size()
                  << " fault(s); nothing was written\n";
        return Refused;
    }
    const tools::DirectoryFiles made = tools::MakeDirectoryFiles(registry.businesses, options.town);
    for (const auto& [row, what] : made.cuts)
        std::cerr << options.source << ": row " << row << ": warning: " << what
                  << " is cut to fit the menu page\n";

    tools::WriteReport report;
    try {
        report = tools::WriteDirectory(options.directory, made.files, options.force);
    } catch (const std::system_error& fault) {
        std::cerr << "mervano-build: " << options.directory << ": " << fault.what() << "\n";
        return BadCall;
    }
    for (const std::string& why : report.refused)
        std::cerr << options.directory << "/" << why << "\n";
    if (!report.refused.empty()) {
        std::cerr << "mervano-build: nothing was written; --force replaces these files\n";
        return Refused;
    }
    for (const std::string& why : report.kept) std::cerr << options.directory << "/" << why << "\n";
    for (const std::string& name : report.written) std::cout << "wrote " << name << "\n";
    for (const std::string& name : report.removed) std::cout << "removed " << name << "\n";
    std::cout << registry.businesses.size() << " listings: " << report.written.size()
              << " file(s) written, " << report.removed.size() << " removed, " << report.unchanged
              << " unchanged\n";
    return 0;
}
