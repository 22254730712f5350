#include "tools/gateway/core/address_range.h"

#include <arpa/inet.h>

#include <cstring>

namespace tools {

namespace {

// The address's bytes, an IPv4 one written as IPv6 (::ffff:192.0.2.7) taken as IPv4.
bool AddressBytes(const std::string& text, bool& v6, std::array<std::uint8_t, 16>& bytes) {
    in_addr four{};
    in6_addr six{};
    bytes.fill(0);
    if (inet_pton(AF_INET, text.c_str(), &four) == 1) {
        v6 = false;
        std::memcpy(bytes.data(), &four, sizeof four);
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), &six) != 1) return false;
    v6 = !IN6_IS_ADDR_V4MAPPED(&six);
    if (v6) {
        std::memcpy(bytes.data(), &six, sizeof six);
    } else {
        std::memcpy(bytes.data(), &six.s6_addr[12], 4);
    }
    return true;
}

}  // namespace

bool AddressRange::Parse(std::string_view text, AddressRange& range, std::string& error) {
    std::string address(text);
    std::string prefix;
    const std::size_t slash = address.find('/');
    if (slash != std::string::npos) {
        prefix = address.substr(slash + 1);
        address.resize(slash);
    }
    if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    }
    AddressRange parsed;
    if (!AddressBytes(address, parsed.v6_, parsed.bytes_)) {
        error = std::string(text) + ": not a numeric address (ADDR or ADDR/PREFIX)";
        return false;
    }
    const int most = parsed.v6_ ? 128 : 32;
    parsed.prefix_ = most;
    if (slash != std::string::npos) {
        const bool digits = !prefix.empty() && prefix.size() <= 3 &&
                            prefix.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoi(prefix) > most) {
            error = std::string(text) + ": the prefix is 0 to " + std::to_string(most);
            return false;
        }
        parsed.prefix_ = std::stoi(prefix);
    }
    range = parsed;
    return true;
}

bool AddressRange::Contains(std::string_view address) const {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{};
    if (!AddressBytes(std::string(address), v6, bytes) || v6 != v6_) return false;
    for (int bit = 0; bit < prefix_; ++bit) {
        const auto at = static_cast<std::size_t>(bit / 8);
        const auto mask = static_cast<std::uint8_t>(0x80U >> static_cast<unsigned>(bit % 8));
        if ((bytes[at] & mask) != (bytes_[at] & mask)) return false;
    }
    return true;
}

std::string AddressRange::Text() const {
    char shown[INET6_ADDRSTRLEN] = "";
    inet_ntop(v6_ ? AF_INET6 : AF_INET, bytes_.data(), shown, sizeof shown);
    return std::string(shown) + "/" + std::to_string(prefix_);
}

}  // namespace tools
