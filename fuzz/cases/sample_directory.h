// The sysop's files for whole sessions: the files of examples/ when that directory has
// any, otherwise a small directory of three menu pages and a few listings.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fuzzcase {

inline std::filesystem::path ExamplesDirectory() {
    // fuzz/cases/ -> the repository
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples";
}

inline std::map<std::string, std::string> BuiltInDirectory() {
    std::map<std::string, std::string> files;
    files["MERVANO.CNF"] = "6\r\n3\r\nACME\r\nBOLT\r\nAPEX\r\nCAFE\r\nLONGLIST\r\nNOFILE\r\n";
    for (int page = 1; page <= 3; ++page) {
        const std::string n = std::to_string(page);
        files["MENU" + n + ".ANS"] = "\x1b[2J\x1b[1;33mMenu page " + n +
                                     "\x1b[0m\r\n\x1b[5;10H1 ACME  2 BOLT\r\n\x1a ignored";
        files["MENU" + n + ".ASC"] = "Menu page " + n + "\r\n1 ACME  2 BOLT  3 APEX\r\n";
    }
    std::string a;
    a += "ACME           YAcme Widgets\r\n";
    a += "APEX           GApex Tools\r\n";
    a += "ACME            12 Main Street\r\n";
    a += "ACME           *\r\n";
    a += "ACME           !\r\n";
    a += "APEX           !\r\n";
    files["MERVANO.AAA"] = a;
    files["MERVANO.BBB"] =
        "BOLT           RBolt Hardware\r\nBOLT           -\r\nBOLT           !\r\n";
    files["MERVANO.CCC"] = "CAFE           CCafe Corner\r\n";
    std::string l;
    for (int i = 1; i <= 40; ++i) l += "LONGLIST       WLine " + std::to_string(i) + "\r\n";
    l += "LONGLIST       !\r\n";
    files["MERVANO.LLL"] = l;
    return files;
}

// Read once: a fuzzer runs many sessions a second.
inline const std::map<std::string, std::string>& SampleDirectory() {
    static const std::map<std::string, std::string> Files = [] {
        std::map<std::string, std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(ExamplesDirectory(), error)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            found[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        if (found.count("MERVANO.CNF") == 0 && found.count("mervano.cnf") == 0)
            return BuiltInDirectory();
        return found;
    }();
    return Files;
}

}  // namespace fuzzcase
