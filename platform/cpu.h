// PC hardware reached by the program: I/O ports and the processor's interrupt flag.
#pragma once

#include <cstdint>

std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);
void DisableInterrupts();
void EnableInterrupts();
// Halts until an interrupt has been served (HLT); used by loops that wait on the handler.
void WaitForInterrupt();
