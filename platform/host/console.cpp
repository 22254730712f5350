#include "platform/host/console.h"

#include "platform/host/io.h"

namespace host {

namespace {
constexpr std::size_t PendingLimit = 64 * 1024;
}

void RedirectedConsole::ConsoleByte(ConsoleChannel channel, std::uint8_t ch) {
    (void)channel;
    if (!connected_) return;
    wrote_ = true;
    pending_.push_back(ch);
    if (pending_.size() >= PendingLimit) Flush();
}

void RedirectedConsole::Flush() {
    if (pending_.empty()) return;
    // A reader that has gone away loses the rest; the program goes on as DOS would.
    if (connected_ && WriteAll(fd_, pending_.data(), pending_.size()) != WriteResult::Done)
        connected_ = false;
    pending_.clear();
}

void RedirectedConsole::Disconnect() {
    pending_.clear();
    connected_ = false;
}

}  // namespace host
