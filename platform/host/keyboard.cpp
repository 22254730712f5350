#include "platform/host/keyboard.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host/clock.h"
#include "platform/host/io.h"

namespace host {

void HostKeyboard::Fill() {
    if (source_ == Source::None) return;
    const std::int64_t now = MonotonicMs();
    while (!ended_) {
        const Readiness ready = PollInput(fd_);
        if (ready == Readiness::Nothing) break;
        if (ready == Readiness::Closed) {
            ended_ = true;
            break;
        }
        std::uint8_t chunk[256];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            // At the end of redirected input no more keys come.
            ended_ = true;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (source_ == Source::Terminal)
                decoder_.Feed(chunk[i], now);
            else
                raw_.push_back(chunk[i]);
        }
        if (static_cast<std::size_t>(n) < sizeof chunk) break;
    }
    if (source_ == Source::Terminal) decoder_.Expire(now);
}

bool HostKeyboard::KeyWaiting() {
    if (source_ == Source::None) return false;
    if (raw_.empty() && !decoder_.KeyWaiting()) Fill();
    return !raw_.empty() || decoder_.KeyWaiting();
}

std::uint8_t HostKeyboard::ReadKey() {
    if (!KeyWaiting()) return 0;
    if (!raw_.empty()) {
        const std::uint8_t k = raw_.front();
        raw_.pop_front();
        return k;
    }
    return decoder_.ReadKey();
}

std::int64_t HostKeyboard::PendingWaitMs() const {
    if (source_ != Source::Terminal) return -1;
    return decoder_.PendingWaitMs(MonotonicMs());
}

}  // namespace host
