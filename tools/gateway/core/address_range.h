// A range of addresses as a sysop writes it, ADDR or ADDR/PREFIX (192.0.2.0/24,
// 2001:db8::/32; IPv6 in brackets too), and whether a caller's address lies in it. An IPv4
// address that came through an IPv6 socket counts as the IPv4 one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

class AddressRange {
  public:
    // false, with `error` set, when `text` is no address or its prefix is too long.
    static bool Parse(std::string_view text, AddressRange& range, std::string& error);

    // `address` numeric, as PeerOf gives it.
    bool Contains(std::string_view address) const;
    // As Parse takes it, the address in its usual form: "127.0.0.0/8", "::1/128".
    std::string Text() const;

  private:
    bool v6_ = false;
    std::array<std::uint8_t, 16> bytes_{};
    int prefix_ = 0;
};

}  // namespace tools
