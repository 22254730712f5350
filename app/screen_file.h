#pragma once

#include "platform/text.h"

void ShowScreenFile(const ShortString<65>& baseName, bool pause);
