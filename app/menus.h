// The menu browser: numbered menu pages and the choice of a listing by number.
#pragma once

#include "platform/text.h"

void BrowseMenus();
// Shows the listing that an answer names: its table entry, its file, the viewer.
void ShowChosenListing(const ShortString<3>& answer);
