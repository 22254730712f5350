#include "platform/host/host_stdio_line.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host/host_io.h"

namespace host {

namespace {
// Output is pushed out early past this size, so a long screen cannot grow it unbounded.
constexpr std::size_t OutputLimit = 64 * 1024;
}  // namespace

void StdioLine::Fill() {
    while (!inputClosed_) {
        const Readiness ready = PollInput(in_);
        if (ready == Readiness::Nothing) return;
        if (ready == Readiness::Closed) {
            inputClosed_ = true;
            return;
        }
        std::uint8_t chunk[4096];
        const ssize_t n = ::read(in_, chunk, sizeof chunk);
        if (n > 0) {
            input_.insert(input_.end(), chunk, chunk + n);
            if (static_cast<std::size_t>(n) < sizeof chunk) return;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // End of file, or an I/O error (a pseudo-terminal whose master has gone).
        inputClosed_ = true;
    }
}

bool StdioLine::Carrier() {
    if (outputClosed_) return false;
    if (!input_.empty()) return true;
    Fill();
    return !(inputClosed_ && input_.empty());
}

bool StdioLine::ByteWaiting() {
    if (input_.empty()) Fill();
    return !input_.empty();
}

std::uint8_t StdioLine::ReadByte() {
    if (input_.empty()) Fill();
    if (input_.empty()) return 0;
    const std::uint8_t b = input_.front();
    input_.pop_front();
    return b;
}

void StdioLine::WriteByte(std::uint8_t ch) {
    if (outputClosed_) return;
    output_.push_back(ch);
    if (output_.size() >= OutputLimit) Flush();
}

void StdioLine::PurgeInput() {
    Fill();
    input_.clear();
}

void StdioLine::Flush() {
    if (output_.empty()) return;
    if (!outputClosed_ && WriteAll(out_, output_.data(), output_.size()) != WriteResult::Done)
        outputClosed_ = true;
    output_.clear();
}

}  // namespace host
