#include "platform/video.h"

#include "platform/machine.h"

std::uint8_t MemRead(std::uint16_t segment, std::uint16_t offset) {
    return TheMachine().screen.Read(segment, offset);
}

void MemWrite(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    TheMachine().screen.Write(segment, offset, value);
}
