// Redirected console output: what the program writes through DOS console output, the
// console library's text output and the FOSSIL driver's local writes leaves on standard
// output byte for byte, as it would from a DOS program whose output is redirected.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace host {

class RedirectedConsole : public ConsoleSink {
  public:
    explicit RedirectedConsole(int fd) : fd_(fd) {}

    void ConsoleByte(ConsoleChannel channel, std::uint8_t ch) override;
    void Flush();
    // Standard output has become the caller's: nothing more goes to it from here.
    void Disconnect();
    // Something of the program's went out on standard output while it was the console.
    bool Wrote() const { return wrote_; }

  private:
    int fd_;
    bool connected_ = true;
    bool wrote_ = false;
    std::vector<std::uint8_t> pending_;
};

}  // namespace host
