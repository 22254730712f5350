// A program run under ptrace(2), watched for closes of descriptors that are not open: a
// second close of one descriptor fails so (EBADF), or, had anything taken its number in
// between, closes that instead, which no test could see afterwards.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace toolstest {

struct CloseTrace {
    bool traced = false;  // false: this machine lets no test trace a program (`why` says why)
    std::string why;
    std::vector<long> notOpen;  // the descriptors closed while not open, in order
    int exitCode = -1;          // -1: killed after the time limit, or ended by a signal
};

// Runs `args` with standard input, output and error on /dev/null (descriptors the test made
// inheritable are inherited), its closes watched in its own process until it executes
// another program or ends; its children are not traced. Sanitizers run without their leak
// check, which cannot work under a tracer.
CloseTrace TraceCloses(const std::vector<std::string>& args,
                       std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace toolstest
