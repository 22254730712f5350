// The program driver: start-up order, title banner and introduction.
#pragma once

#include <cstdint>

// Reads the drop file, opens the port and sends the banner; returns only with a carrier.
void ShowTitle();
// Greets the caller with the listing count; returns the upper-cased answer.
std::uint8_t ShowIntroduction();
// The program's main body, run by the run time.
void MervanoMain();
