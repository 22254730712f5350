// The port operations: each takes its FOSSIL branch or its UART branch.
#pragma once

#include <cstdint>

void FossilInit();
void FossilDeinit();
std::uint8_t ReadRemoteChar();
std::uint8_t FossilReadChar();
bool CarrierDetected();
void PurgeInput();
void PurgeOutput();
bool RxEmpty();
bool TxHasRoom();
void FossilLocalChar(std::uint8_t ch);
