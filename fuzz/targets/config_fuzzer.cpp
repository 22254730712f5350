#include "fuzz/cases/config_case.h"
#include "fuzz/targets/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzcase::Judge(fuzzcase::ConfigCase(data, size));
}
