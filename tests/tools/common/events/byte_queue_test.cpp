// The byte queue against a plain string doing the same: whatever is appended and consumed, in
// pieces of any size, the queue holds exactly what is left, in order.
#include "tools/common/events/byte_queue.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tools {
namespace {

TEST(ToolsByteQueue, HoldsWhatIsLeftWhateverThePieces) {
    ByteQueue queue;
    std::string model;
    std::mt19937 random(21);
    char next = 'a';
    for (int step = 0; step < 20000; ++step) {
        const auto what = random() % 10;
        if (what < 4) {
            // Pieces from nothing to past the queue's compaction size.
            std::string piece(random() % 6000, '\0');
            for (char& c : piece) c = next = next == 'z' ? 'a' : static_cast<char>(next + 1);
            queue.Append(piece);
            model += piece;
        } else if (what < 5) {
            queue.Push(next);
            model += next;
        } else {
            // Often more than is queued: the rest is consumed, and no more.
            const std::size_t count = random() % (model.size() + 2000);
            queue.Consume(count);
            model.erase(0, count);
        }
        ASSERT_EQ(queue.Size(), model.size()) << "step " << step;
        ASSERT_EQ(queue.Empty(), model.empty());
        ASSERT_TRUE(queue.Front() == model) << "step " << step;
    }
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Front(), "");
    queue.Consume(10);
    EXPECT_EQ(queue.Size(), 0u);
    queue.Append("after");
    EXPECT_EQ(queue.Front(), "after");
}

}  // namespace
}  // namespace tools
