// The caller's line as board software hands it over: standard input and output (a
// pseudo-terminal, a pipe or a socket). Input is read without blocking into a buffer,
// output is gathered and written at a flush. The carrier stays up until the far end has
// closed and every byte it sent has been read; a failed write drops it at once.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/machine.h"

namespace host {

class StdioLine : public Line {
  public:
    StdioLine(int inFd, int outFd) : in_(inFd), out_(outFd) {}

    bool Carrier() override;
    bool ByteWaiting() override;
    std::uint8_t ReadByte() override;
    void WriteByte(std::uint8_t ch) override;
    void PurgeInput() override;
    void Flush() override;

    // The far end hung up (SIGHUP): what it sent before is still read.
    void HangUp() { inputClosed_ = true; }
    // The descriptor an idle wait should watch; -1 once nothing more can arrive.
    int WatchFd() const { return inputClosed_ ? -1 : in_; }
    // Bytes already read from the descriptor and not yet taken.
    bool InputHeld() const { return !input_.empty(); }

  private:
    void Fill();

    int in_;
    int out_;
    std::deque<std::uint8_t> input_;
    std::vector<std::uint8_t> output_;
    bool inputClosed_ = false;
    bool outputClosed_ = false;
};

}  // namespace host
