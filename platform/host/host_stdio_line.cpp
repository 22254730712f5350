#include "platform/host/host_stdio_line.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host/host_clock.h"
#include "platform/host/host_io.h"
#include "platform/host/host_signals.h"

namespace host {

namespace {
// Output is pushed out early past this size, so a long screen cannot grow it unbounded.
constexpr std::size_t OutputLimit = 64 * 1024;
}  // namespace

StdioLine::StdioLine(int inFd, int outFd) : in_(inFd), out_(outFd) {
    output_.reserve(OutputLimit);
}

void StdioLine::Fill() {
    while (!inputClosed_) {
        // Inside the pace the clock itself is read only every few tests.
        if (nextPollUs_ != 0 && ++pacedTests_ % 16 != 0) return;
        const std::int64_t now = MonotonicUs();
        if (now < nextPollUs_) return;
        nextPollUs_ = 0;
        if (held_ == input_.size()) {
            // The rest waits in the kernel, but a hang-up behind it is seen.
            if (HangUpPending(in_)) inputClosed_ = true;
            nextPollUs_ = now + PollPaceUs;
            return;
        }
        const Readiness ready = PollInput(in_, outputClosed_ ? -1 : out_, &outputClosed_);
        if (ready == Readiness::Nothing) {
            nextPollUs_ = now + PollPaceUs;
            return;
        }
        if (ready == Readiness::Closed) {
            inputClosed_ = true;
            return;
        }
        // Into the free run after the held bytes (the ring may wrap once).
        const std::size_t at = (first_ + held_) % input_.size();
        const std::size_t room = at >= first_ ? input_.size() - at : first_ - at;
        const ssize_t n = ::read(in_, input_.data() + at, room);
        if (n > 0) {
            held_ += static_cast<std::size_t>(n);
            if (static_cast<std::size_t>(n) < room) return;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // End of file, or an I/O error (a pseudo-terminal whose master has gone).
        inputClosed_ = true;
    }
}

bool StdioLine::Carrier() {
    if (outputClosed_) return false;
    // Asked at the line's pace even while keys are held, so that an end of input behind
    // them is seen (and the delays after it pass at once).
    Fill();
    return !(inputClosed_ && held_ == 0);
}

bool StdioLine::ByteWaiting() {
    if (held_ == 0) Fill();
    return held_ != 0;
}

std::uint8_t StdioLine::ReadByte() {
    if (held_ == 0) Fill();
    if (held_ == 0) return 0;
    const std::uint8_t b = input_[first_];
    first_ = (first_ + 1) % input_.size();
    --held_;
    return b;
}

void StdioLine::WriteByte(std::uint8_t ch) {
    if (outputClosed_) return;
    output_.push_back(ch);
    if (output_.size() >= OutputLimit) Flush();
}

void StdioLine::PurgeInput() {
    Rearm();
    Fill();
    first_ = 0;
    held_ = 0;
}

void StdioLine::HangUp() {
    // As a modem's carrier detect: gone at once, whatever was typed ahead and not yet read
    // is dropped, and nothing more is sent into the dead line.
    inputClosed_ = true;
    outputClosed_ = true;
    first_ = 0;
    held_ = 0;
    output_.clear();
}

void StdioLine::Flush() {
    if (output_.empty()) return;
    // A hang-up or termination signal that interrupts a write to a stalled reader ends it.
    const auto signalled = [] { return Signals().hangUp != 0 || Signals().terminate != 0; };
    if (!outputClosed_ &&
        WriteAll(out_, output_.data(), output_.size(), signalled) != WriteResult::Done)
        outputClosed_ = true;
    output_.clear();
}

}  // namespace host
