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
#include "platform/sim/machine.h"
#include "support/program_state.h"
#include "support/test_text.h"

namespace doortest {

using testsupport::Count;
using testsupport::DosText;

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
