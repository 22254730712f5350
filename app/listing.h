// The listing viewer, and the layout of the listing files it reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text.h"

// A line of a listing file: its first 79 characters are read. The key (the listing's name)
// runs up to the first blank and is compared on its first 14 characters; column 16 holds
// the marker, and the text from column 17 on is shown.
constexpr std::size_t ListingLineWidth = 79;
constexpr std::size_t ListingKeyWidth = 14;
constexpr std::size_t ListingMarkerColumn = 16;
using ListingFileLine = ShortString<ListingLineWidth>;

// Markers besides the colour letters: the listing's end, a line that shows nothing, and a
// line of blanks.
constexpr std::uint8_t ListingEndMarker = '!';
constexpr std::uint8_t ListingHiddenMarker = '-';
constexpr std::uint8_t ListingGapMarker = '*';

// The text before the first blank, cut to the key width; a line without a blank has none.
ShortString<ListingKeyWidth> ListingKeyOf(const ListingFileLine& line);
// The marker of a line, 0 for a line too short to have one.
std::uint8_t ListingMarkerOf(const ListingFileLine& line);
// The letters that colour a line: Y W R C P G B.
bool IsListingColour(std::uint8_t marker);

void ShowListing(const ShortString<25>& fileName, const ShortString<14>& listingName);
