// The local keyboard on standard input: keys decoded from a terminal, or one byte a key
// when input is redirected (as DOS gives a program whose console input is a file), or
// no keyboard at all once standard input is the caller's line.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/host/key_decoder.h"
#include "platform/machine.h"

namespace host {

class HostKeyboard : public Keyboard {
  public:
    enum class Source { Terminal, Redirected, None };
    HostKeyboard(int fd, Source source) : fd_(fd), source_(source) {}

    bool KeyWaiting() override;
    std::uint8_t ReadKey() override;

    // Standard input has become the caller's: no key is read from it again.
    void Disconnect() { source_ = Source::None; }
    // The descriptor an idle wait should watch; -1 when no key can come from it.
    int WatchFd() const { return source_ == Source::None || ended_ ? -1 : fd_; }
    // Milliseconds before a lone ESC must be let through; -1 when none is pending.
    std::int64_t PendingWaitMs() const;

  private:
    void Fill();

    int fd_;
    Source source_;
    bool ended_ = false;
    KeyDecoder decoder_;
    std::deque<std::uint8_t> raw_;
};

}  // namespace host
