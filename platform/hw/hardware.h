// The PC's I/O hardware behind the port bus. Until the UART and 8259 models are attached
// no device answers: every port reads FFh.
#pragma once

#include <cstdint>

struct Machine;

// Lets the lines' pending bytes into the UARTs and runs any interrupt the 8259 lets through.
void HardwareService(Machine& machine);
