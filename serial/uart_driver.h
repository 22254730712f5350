// Opening and closing the port, the UART interrupt handler and the transmit queue.
#pragma once

#include <cstdint>

void OpenPort();
void ClosePort();
void UartIsr();
void QueueTxByte(std::uint8_t ch);
