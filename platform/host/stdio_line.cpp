#include "platform/host/stdio_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/host/clock.h"
#include "platform/host/io.h"
#include "platform/host/signals.h"

namespace host {

namespace {

// Status answers that hold until the line itself changes (its input has ended) are given
// this many times before the line is asked again.
constexpr int SettledLooks = INT_MAX;

}  // namespace

StdioLine::StdioLine(int inFd, int outFd)
    : in_(inFd), out_(outFd), output_(std::make_unique_for_overwrite<std::uint8_t[]>(OutputLimit)) {
    shortcut.room = output_.get();
    Publish();
}

void StdioLine::Publish() {
    LineShortcut& s = shortcut;
    s.byteWaiting = held_ != 0;
    s.carrier = !outputClosed_ && !(inputClosed_ && held_ == 0);
    if (inputClosed_)
        s.statusLooks = SettledLooks;  // nothing more is asked of the descriptor
    else if (nextPollUs_ == 0)
        s.statusLooks = 0;
    else if (s.statusLooks == SettledLooks)
        s.statusLooks = PacedLooks;
    // The last byte before the limit goes through WriteByte, which pushes the output out.
    s.roomEnd = outputClosed_ ? s.room : output_.get() + OutputLimit - 1;
}

void StdioLine::Fill() {
    while (!inputClosed_) {
        // Inside the pace the clock itself is read only every few tests; the FOSSIL
        // driver's answers from the shortcut count among them.
        if (nextPollUs_ != 0 && shortcut.statusLooks > 0) {
            --shortcut.statusLooks;
            return;
        }
        shortcut.statusLooks = PacedLooks;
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
    Publish();
    return !(inputClosed_ && held_ == 0);
}

bool StdioLine::ByteWaiting() {
    if (held_ == 0) {
        Fill();
        Publish();
    }
    return held_ != 0;
}

std::uint8_t StdioLine::ReadByte() {
    if (held_ == 0) Fill();
    if (held_ == 0) {
        Publish();
        return 0;
    }
    const std::uint8_t b = input_[first_];
    first_ = (first_ + 1) % input_.size();
    --held_;
    Publish();
    return b;
}

void StdioLine::WriteByte(std::uint8_t ch) {
    if (outputClosed_) return;
    *shortcut.room++ = ch;
    if (shortcut.room == output_.get() + OutputLimit) Flush();
}

void StdioLine::PurgeInput() {
    nextPollUs_ = 0;
    Fill();
    first_ = 0;
    held_ = 0;
    Publish();
}

void StdioLine::HangUp() {
    // As a modem's carrier detect: gone at once, whatever was typed ahead and not yet read
    // is dropped, and nothing more is sent into the dead line.
    inputClosed_ = true;
    outputClosed_ = true;
    first_ = 0;
    held_ = 0;
    shortcut.room = output_.get();
    Publish();
}

void StdioLine::Flush() {
    const auto size = static_cast<std::size_t>(shortcut.room - output_.get());
    if (size == 0) return;
    if (!outputClosed_ && !Push(output_.get(), size)) outputClosed_ = true;
    shortcut.room = output_.get();
    Publish();
}

bool StdioLine::Push(const std::uint8_t* bytes, std::size_t size) {
    std::int64_t tookSomeUs = MonotonicUs();
    bool noRoom = false;
    while (size > 0) {
        // A hang-up or termination signal that interrupts a write to a stalled reader ends it.
        if (Signals().hangUp != 0 || Signals().terminate != 0) return false;
        if (noRoom) {
            if (whileWriteWaits_) whileWriteWaits_();
            if (outputClosed_) return false;  // hung up meanwhile
            // Nobody takes anything at present: a caller whose input has ended as well has gone.
            if (!inputClosed_ && HangUpPending(in_)) inputClosed_ = true;
            if (inputClosed_ && MonotonicUs() - tookSomeUs >= StalledOutputUs) return false;
            // Until there is room, the input ends, or the alarm's period has passed.
            pollfd fds[2] = {{out_, POLLOUT, 0}, {in_, POLLRDHUP, 0}};
            if (::poll(fds, inputClosed_ ? 1 : 2, StallAlarm::PeriodMs) <= 0) continue;
            if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
            if ((fds[0].revents & POLLOUT) == 0) continue;
        }
        // The descriptor is the board's and stays blocking: the alarm wakes a write that
        // finds no room, so that it can look at the input.
        alarm_.Arm();
        const ssize_t n = ::write(out_, bytes, size);
        const int error = errno;
        alarm_.Disarm();
        noRoom = n <= 0;
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            tookSomeUs = MonotonicUs();
            continue;
        }
        // A reader gone (EPIPE, ECONNRESET), a terminal hung up (EIO), or a line that fails.
        if (n == 0 || (error != EINTR && error != EAGAIN && error != EWOULDBLOCK)) return false;
    }
    return true;
}

void StdioLine::Rearm() {
    nextPollUs_ = 0;
    Publish();
}

void StdioLine::AskedNow() {
    if (inputClosed_) return;
    nextPollUs_ = MonotonicUs() + PollPaceUs;
    shortcut.statusLooks = PacedLooks;
    Publish();
}

}  // namespace host
