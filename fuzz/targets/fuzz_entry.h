// The libFuzzer side of a case: a fault found is printed and ends the run as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "fuzz/cases/case_support.h"

namespace fuzzcase {

inline int Judge(const Fault& fault) {
    if (fault.empty()) return 0;
    std::fprintf(stderr, "fault: %s\n", fault.c_str());
    std::abort();
}

}  // namespace fuzzcase
