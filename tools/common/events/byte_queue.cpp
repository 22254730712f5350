#include "tools/common/events/byte_queue.h"

#include <algorithm>

namespace tools {

namespace {
// The written front is cut away once it is this long and at least half the string, so that a
// queue written a little at a time neither copies on every write nor keeps a long dead front.
constexpr std::size_t CompactAfter = 4096;
}  // namespace

void ByteQueue::Consume(std::size_t count) {
    head_ += std::min(count, Size());
    if (head_ == bytes_.size()) {
        Clear();
    } else if (head_ >= CompactAfter && head_ * 2 >= bytes_.size()) {
        bytes_.erase(0, head_);
        head_ = 0;
    }
}

void ByteQueue::Clear() {
    bytes_.clear();
    head_ = 0;
}

}  // namespace tools
