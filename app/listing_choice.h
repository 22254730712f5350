// From a typed listing number to the listing's name, its file and the viewer.
#pragma once

#include "platform/text.h"

// Shows the listing that an answer names: its table entry, its file, the viewer.
void ShowChosenListing(const ShortString<3>& answer);
