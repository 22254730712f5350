// Bytes waiting to be written somewhere, taken from the front as the far side accepts them.
// It holds what it is given; the code that fills it keeps it bounded (see its Size()).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

class ByteQueue {
  public:
    std::size_t Size() const { return bytes_.size() - head_; }
    bool Empty() const { return Size() == 0; }
    // Everything queued, oldest first.
    std::string_view Front() const { return std::string_view(bytes_).substr(head_); }

    void Append(std::string_view more) { bytes_.append(more); }
    void Push(char c) { bytes_.push_back(c); }
    // Drops the first `count` bytes (they were written).
    void Consume(std::size_t count);
    void Clear();

  private:
    std::string bytes_;
    std::size_t head_ = 0;
};

}  // namespace tools
