// Every input kept from fuzzing, seeds and past findings alike, replayed through its case:
// each must now pass the checks the fuzzer applies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/cases/ansi_console_case.h"
#include "fuzz/cases/config_case.h"
#include "fuzz/cases/drop_file_case.h"
#include "fuzz/cases/line_editor_case.h"
#include "fuzz/cases/listing_case.h"
#include "fuzz/cases/screen_file_case.h"
#include "fuzz/cases/session_case.h"

namespace {

struct FuzzTarget {
    const char* name;
    fuzzcase::Fault (*run)(const std::uint8_t*, std::size_t);
};

const FuzzTarget Targets[] = {
    {"drop_file", fuzzcase::DropFileCase},     {"config", fuzzcase::ConfigCase},
    {"screen_file", fuzzcase::ScreenFileCase}, {"listing", fuzzcase::ListingCase},
    {"line_editor", fuzzcase::LineEditorCase}, {"ansi_console", fuzzcase::AnsiConsoleCase},
    {"session", fuzzcase::SessionCase},
};

void PrintTo(const FuzzTarget& target, std::ostream* os) {
    *os << target.name;
}

std::vector<std::filesystem::path> KeptInputs(const std::string& target) {
    const std::filesystem::path fuzz = MERVANO_FUZZ_DIR;
    std::vector<std::filesystem::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(fuzz / kind / target, error))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path());
    }
    return files;
}

class FuzzRegressions : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzRegressions, KeptInputsPass) {
    const std::vector<std::filesystem::path> files = KeptInputs(GetParam().name);
    ASSERT_FALSE(files.empty()) << "no seeds for " << GetParam().name;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                  "")
            << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions, ::testing::ValuesIn(Targets),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
