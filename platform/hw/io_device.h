// A device on the PC's I/O port bus. Ports are absolute addresses; each device knows its own.
#pragma once

#include <cstdint>

class IoDevice {
  public:
    virtual ~IoDevice() = default;
    virtual std::uint8_t In(std::uint16_t port) = 0;
    virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
};
