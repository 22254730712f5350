// Everything the door shows: to the caller and mirrored on the local screen.
#pragma once

#include <cstdint>

#include "platform/text.h"

void LocalChar(std::uint8_t ch);
void FossilSendChar(std::uint8_t ch);
void SendChar(std::uint8_t ch);
void SendString(const String& text);
void SendLine(const String& text);
void SetColor(std::uint8_t letter);
