// MERVANO.CNF: the listing count, the menu page count and the listing table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text.h"

constexpr const char* ConfigFileName = "MERVANO.CNF";
// The two counts are read as fields of three characters.
constexpr std::size_t ConfigCountWidth = 3;
constexpr int ListingTableSize = 255;
using ListingName = ShortString<14>;

extern std::uint8_t ListingCount;
extern std::uint8_t MenuPageCount;
extern ListingName ListingTable[ListingTableSize + 1];  // entries 1 to 255; 0 unused

void LoadConfig();
