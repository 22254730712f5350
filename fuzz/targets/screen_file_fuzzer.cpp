#include "fuzz/cases/screen_file_case.h"
#include "fuzz/targets/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzcase::Judge(fuzzcase::ScreenFileCase(data, size));
}
