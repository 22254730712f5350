#include "platform/video.h"

#include "platform/machine.h"

std::uint8_t MemRead(std::uint16_t segment, std::uint16_t offset) {
    return TheMachine().Screen.Read(segment, offset);
}

void MemWrite(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    TheMachine().Screen.Write(segment, offset, value);
}
