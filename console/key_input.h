// One key from the caller or the local keyboard, with the inactivity limits.
#pragma once

#include <cstdint>

bool InputWaiting();
std::uint8_t ReadRemoteIfWaiting();
bool WaitForInput();
std::uint8_t FossilGetKey(bool echo);
std::uint8_t UartGetKey(bool echo);
