// The caller's line on standard input/output: received bytes in the host's fixed ring, which
// wraps, fills, and leaves the rest to the kernel without losing or repeating a byte.
#include "platform/host/stdio_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {
namespace {

// The n-th byte the far end sends.
std::uint8_t Nth(std::size_t n) {
    return static_cast<std::uint8_t>(n % 251);
}

class FarEnd {
  public:
    FarEnd() {
        EXPECT_EQ(pipe(toDoor_), 0);
        EXPECT_EQ(pipe(fromDoor_), 0);
    }
    ~FarEnd() {
        for (int fd : {toDoor_[0], toDoor_[1], fromDoor_[0], fromDoor_[1]}) {
            if (fd >= 0) close(fd);
        }
    }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    int In() const { return toDoor_[0]; }
    int Out() const { return fromDoor_[1]; }
    void Send(std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        for (std::uint8_t& b : bytes) b = Nth(sent_++);
        ASSERT_EQ(write(toDoor_[1], bytes.data(), count), static_cast<ssize_t>(count));
    }
    void HangUp() {
        close(toDoor_[1]);
        toDoor_[1] = -1;
    }
    std::size_t Sent() const { return sent_; }

  private:
    int toDoor_[2] = {-1, -1};
    int fromDoor_[2] = {-1, -1};
    std::size_t sent_ = 0;
};

TEST(HostStdioLine, TheInputRingWrapsAndFillsWithoutLosingAByte) {
    // Steps: s<n> the far end sends n bytes; l the door looks at the carrier (which reads
    // what has come, keys already held or not); t<n> the door takes n bytes.
    const struct Case {
        const char* what;
        std::vector<std::string> steps;
    } cases[] = {
        {"the free run after held bytes wraps past the end",
         {"s4090", "l", "t4000", "s5000", "l", "t3000", "l"}},
        {"a full ring leaves the rest in the kernel", {"s4196", "l", "t1", "l", "t50", "l"}},
        {"emptied one short of the end, then refilled across it", {"s4095", "l", "t4095", "s10"}},
        {"taken a byte at a time around the ring twice", {"s8192", "l", "t8192"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FarEnd far;
        StdioLine line(far.In(), far.Out());
        std::size_t taken = 0;
        const auto take = [&](std::size_t count) {
            for (std::size_t i = 0; i < count; ++i, ++taken) {
                // The descriptor is asked at the line's pace: a test may find nothing at once.
                for (int tries = 0; tries < 1000 && !line.ByteWaiting(); ++tries) usleep(100);
                ASSERT_TRUE(line.ByteWaiting()) << "byte " << taken;
                ASSERT_EQ(line.ReadByte(), Nth(taken)) << "byte " << taken;
            }
        };
        for (const std::string& step : c.steps) {
            const std::size_t count = step.size() > 1 ? std::stoul(step.substr(1)) : 0;
            if (step[0] == 's') far.Send(count);
            if (step[0] == 't') take(count);
            if (step[0] == 'l') {
                line.Rearm();
                EXPECT_TRUE(line.Carrier());
            }
        }
        // The rest, then the end of input: the carrier stays until the last byte is taken.
        far.HangUp();
        take(far.Sent() - taken);
        line.Rearm();
        EXPECT_FALSE(line.ByteWaiting());
        EXPECT_FALSE(line.Carrier());
    }
}

}  // namespace
}  // namespace host
