// The caller's line as board software hands it over: standard input and output (a
// pseudo-terminal, a pipe or a socket). Input is read without blocking into a buffer,
// output is gathered and written at a flush. At the end of input the carrier stays up
// until the keys already received have been taken (a board or a script may send its keys
// and close); a hang-up signal, a failed write or an output whose reader has gone drops it
// at once, as a modem's carrier detect would, and keys typed ahead are not answered then.
// So does an output that takes nothing more once the input has ended: a write waits for
// room only as long as someone may still read it.
// The line keeps its shortcut current after everything it does, so that the FOSSIL driver
// can answer a status test and take a byte to send without calling it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/host/stall_alarm.h"
#include "platform/machine.h"

namespace host {

class StdioLine : public Line {
  public:
    StdioLine(int inFd, int outFd);

    bool Carrier() override;
    bool ByteWaiting() override;
    std::uint8_t ReadByte() override;
    void WriteByte(std::uint8_t ch) override;
    void PurgeInput() override;
    void Flush() override;

    // The far end hung up (SIGHUP).
    void HangUp();
    // The descriptor an idle wait should watch; -1 once nothing more can arrive.
    int WatchFd() const { return inputClosed_ ? -1 : in_; }
    // The output, when it is not the input and may still lose its reader; else -1.
    int WatchOutputFd() const { return outputClosed_ || inputClosed_ || out_ == in_ ? -1 : out_; }
    // Nobody can answer or see a wait any more: the line has ended one way or the other.
    bool Gone() const { return inputClosed_ || outputClosed_ || endSeen_; }
    // A wait saw the far end hang up (what it sent may still be waiting to be read).
    void EndSeen() { endSeen_ = true; }
    // Bytes already read from the descriptor and not yet taken.
    bool InputHeld() const { return held_ != 0; }
    // The next test for input asks the descriptor again at once (a wait has just ended).
    void Rearm();
    // A wait that watched the descriptors ended with nothing on them: they have just been
    // asked, so the next test keeps to the pace.
    void AskedNow();
    // Run each time a write that waits for room wakes: what must not wait with it (the
    // sysop's consoles, whose hang-up drops this line, ending the write).
    void WhileWriteWaits(std::function<void()> serve) { whileWriteWaits_ = std::move(serve); }

    // A descriptor that had nothing is asked again after this long at the soonest: the
    // door tests the carrier before every byte of a screen and every line of a listing.
    static constexpr std::int64_t PollPaceUs = 1000;
    // Inside the pace the clock is read once in this many tests.
    static constexpr int PacedLooks = 256;
    // Output is pushed out early past this size, so a long screen cannot grow it unbounded.
    static constexpr std::size_t OutputLimit = 64 * 1024;
    // Once the input has ended, an output that has taken nothing for this long has lost its
    // caller: a reader that is only slow takes something well within it.
    static constexpr std::int64_t StalledOutputUs = 250000;

  private:
    void Fill();
    // Writes the bytes out; false when the line has ended before they all went.
    bool Push(const std::uint8_t* bytes, std::size_t size);
    // Brings the shortcut up to date with the line's state.
    void Publish();

    int in_;
    int out_;
    // Received bytes not yet taken; when it is full the kernel holds the rest.
    std::array<std::uint8_t, 4096> input_{};
    std::size_t first_ = 0;
    std::size_t held_ = 0;
    // Output not yet written: from the start to shortcut.room. Taken once, when the line
    // is built.
    std::unique_ptr<std::uint8_t[]> output_;
    StallAlarm alarm_;
    std::function<void()> whileWriteWaits_;
    std::int64_t nextPollUs_ = 0;  // 0: ask the descriptor at the next test
    bool inputClosed_ = false;
    bool outputClosed_ = false;
    bool endSeen_ = false;
};

}  // namespace host
