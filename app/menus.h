// The menu browser: numbered menu pages and the choice of a listing by number.
#pragma once

#include <cstdint>

#include "platform/text.h"

void BrowseMenus();
// The base name of a menu page's screen files: "MENU" and the page number.
ShortString<65> MenuBaseName(std::uint8_t page);
