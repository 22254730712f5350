// The line editor and the door's prompts.
#pragma once

#include <cstdint>

#include "platform/text.h"

ShortString<80> EditLine(bool echo);
String PromptLine(const String& prompt, int maxLen, bool echo);
ShortString<80> UpperString(const String& text);
std::uint8_t PromptKey(const String& prompt);
