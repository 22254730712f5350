// Real-mode memory the program reaches directly: the BIOS data area and video memory.
#pragma once

#include <cstdint>

constexpr std::uint16_t BiosDataSegment = 0x0040;
constexpr std::uint16_t BiosVideoModeOffset = 0x0049;
constexpr std::uint16_t MonoVideoSegment = 0xB000;
constexpr std::uint16_t ColorVideoSegment = 0xB800;

// Reads and writes a byte of the machine's memory at segment:offset. Only the BIOS data
// area (0040h) and the two video segments (B000h, B800h; 32 KB each) are modelled; any
// other address reads FFh and ignores writes.
std::uint8_t MemRead(std::uint16_t segment, std::uint16_t offset);
void MemWrite(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
