#pragma once

#include "platform/text.h"

void ShowListing(const ShortString<25>& fileName, const ShortString<14>& listingName);
