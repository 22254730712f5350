// The door layer's tests: a fresh simulated PC and a fresh program for every test, DOS text
// files, and the pieces of output the door layer sends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_exit.h"
#include "door/door_info.h"
#include "platform/runtime.h"
#include "platform/sim/sim_machine.h"
#include "support/program_state.h"

namespace doortest {

// Every line ends in CR LF, as board software writes drop files.
inline std::string DosLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) text.append(line).append("\r\n");
    return text;
}

inline int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        ++n;
    return n;
}

// The FOSSIL calls of one function, with their port index (DX).
inline std::vector<std::uint16_t> CallPorts(const sim::SimMachine& m, std::uint8_t function) {
    std::vector<std::uint16_t> ports;
    for (const sim::FossilCallRecord& call : m.FossilCalls())
        if (call.Function() == function) ports.push_back(call.dx);
    return ports;
}

// Construction order matters: the machine must stand before the program state is reset.
class DoorTest : public ::testing::Test {
  protected:
    DoorTest() { ResetProgramState(); }
    ~DoorTest() override { ResetProgramState(); }

    sim::SimMachine m_;
};

}  // namespace doortest
