// The door's UART driver on the simulated PC: a UART with a caller at one COM port, the
// door record naming that port, and the program state of a fresh start.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door/door_info.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/fossil.h"
#include "platform/hw/hardware.h"
#include "platform/sim/machine.h"
#include "serial/port_ops.h"
#include "serial/port_state.h"
#include "serial/uart_driver.h"
#include "support/program_state.h"

namespace uarttest {

// Stands for whatever the board software left in a vector.
inline void BoardHandler() {}

class DriverTest : public testing::Test {
  protected:
    void SetUp() override { ResetProgramState(); }

    sim::SimLine& Attach(int com, UartKind kind = UartKind::Ns16550A) {
        sim::SimLine& line = sim_.AttachUartCaller(com, kind);
        Name(com);
        return line;
    }
    static void Name(int com) {
        DoorInfo.PortNumber = static_cast<std::int16_t>(com);
        DoorInfo.FossilPort = static_cast<std::int16_t>(com - 1);
    }
    static std::uint16_t Reg(int com, std::uint16_t offset) {
        return static_cast<std::uint16_t>(Hardware::ComAddress[com] + offset);
    }
    // Each platform call is one character time on the wire.
    static void Pass(int calls) {
        for (int i = 0; i < calls; ++i) PortIn(0x80);
    }
    static std::string ReadAll() {
        std::string got;
        while (!RxEmpty()) got.push_back(static_cast<char>(ReadRemoteChar()));
        return got;
    }

    sim::SimMachine sim_;
};

}  // namespace uarttest
