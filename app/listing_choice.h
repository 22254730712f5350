// From a typed listing number to the listing's name, its file and the viewer.
#pragma once

#include "app/config.h"
#include "platform/text.h"

// The file that holds a listing: "MERVANO." and the name's first character three times,
// shared by every name that begins with it; "MERVANO." alone for an empty name.
ShortString<25> ListingFileName(const ListingName& name);

// Shows the listing that an answer names: its table entry, its file, the viewer.
void ShowChosenListing(const ShortString<3>& answer);
