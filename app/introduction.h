// The introduction: what the directory is and how many listings it holds.
#pragma once

#include <cstdint>

// Greets the caller with the listing count; returns the upper-cased answer.
std::uint8_t ShowIntroduction();
