// The I/O port bus: a few address ranges, each decoded by one device. Nothing drives the
// data lines at an address no device decodes, so such a read gives FFh and a write is lost.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/hw/io_device.h"

class PortBus {
  public:
    static constexpr std::uint8_t Floating = 0xFF;

    // The device answers count ports from base on; a later mapping of the same port wins.
    void Map(std::uint16_t base, std::uint16_t count, IoDevice* device);
    void Unmap(IoDevice* device);

    std::uint8_t In(std::uint16_t port);
    void Out(std::uint16_t port, std::uint8_t value);

  private:
    struct Range {
        std::uint16_t base;
        std::uint16_t count;
        IoDevice* device;
    };
    IoDevice* Decode(std::uint16_t port) const;
    std::vector<Range> ranges_;
};
