#include "platform/hw/port_bus.h"

#include <algorithm>

void PortBus::Map(std::uint16_t base, std::uint16_t count, IoDevice* device) {
    ranges_.push_back({base, count, device});
}

void PortBus::Unmap(IoDevice* device) {
    std::erase_if(ranges_, [device](const Range& r) { return r.device == device; });
}

IoDevice* PortBus::Decode(std::uint16_t port) const {
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it)
        if (port >= it->base && port - it->base < it->count) return it->device;
    return nullptr;
}

std::uint8_t PortBus::In(std::uint16_t port) {
    IoDevice* device = Decode(port);
    return device != nullptr ? device->In(port) : Floating;
}

void PortBus::Out(std::uint16_t port, std::uint8_t value) {
    if (IoDevice* device = Decode(port)) device->Out(port, value);
}
