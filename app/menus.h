// The menu browser: numbered menu pages and the choice of a listing by number.
#pragma once

void BrowseMenus();
