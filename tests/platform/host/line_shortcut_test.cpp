// The caller's line on standard input/output keeps the shortcut through which the FOSSIL
// driver answers a status test and takes a byte without calling it: whatever the line
// learns (bytes come, bytes are taken, the far end closes or hangs up, a write fails),
// the very next status test must say so, and output must leave at the same points and in
// the same order as through the line's own calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/fossil.h"
#include "platform/host/stdio_line.h"
#include "platform/machine.h"

namespace {

constexpr std::uint16_t Status = FossilStatus << 8;
constexpr std::uint16_t Receive = FossilReceive << 8;

struct Pipe {
    Pipe() {
        int fds[2] = {-1, -1};
        if (::pipe(fds) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void CloseWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    int read = -1;
    int write = -1;
};

// A machine with nothing pending and the line behind FOSSIL port 0, as the host has it.
class LineShortcutTest : public ::testing::Test {
  protected:
    // outFd: the line's output; -1 for a pipe the test reads.
    explicit LineShortcutTest(int outFd = -1) : line_(in_.read, outFd >= 0 ? outFd : out_.write) {
        machine_.pending = 0;
        machine_.fossil[0].attached = &line_;
        InstallMachine(&machine_);
        previousPipe_ = ::signal(SIGPIPE, SIG_IGN);  // a closed reader shows as a failed write
    }
    ~LineShortcutTest() override {
        InstallMachine(nullptr);
        ::signal(SIGPIPE, previousPipe_);
    }

    bool Carrier() { return (Int14(Status, 0) & FossilStatusCarrier) != 0; }
    bool DataReady() { return (Int14(Status, 0) >> 8 & FossilStatusDataReady) != 0; }
    void CallerSends(const std::string& bytes) {
        ASSERT_EQ(::write(in_.write, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    std::string CallerReceives() {
        std::string got;
        char buffer[4096];
        ::fcntl(out_.read, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(out_.read, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        return got;
    }

    Pipe in_;
    Pipe out_;
    host::StdioLine line_;
    Machine machine_;
    void (*previousPipe_)(int) = nullptr;
};

TEST_F(LineShortcutTest, StatusFollowsWhatComesAndWhatIsTaken) {
    EXPECT_TRUE(Carrier());
    EXPECT_FALSE(DataReady());
    CallerSends("k");
    line_.Rearm();  // a wait has ended: the next test looks at the descriptor
    EXPECT_TRUE(DataReady());
    EXPECT_EQ(Int14(Receive, 0) & 0xFF, 'k');
    EXPECT_FALSE(DataReady());
    EXPECT_TRUE(Carrier());

    // What the caller sent before closing is read before the carrier goes.
    CallerSends("xy");
    in_.CloseWrite();
    line_.Rearm();
    EXPECT_TRUE(DataReady());
    EXPECT_EQ(Int14(Receive, 0) & 0xFF, 'x');
    EXPECT_TRUE(Carrier());
    EXPECT_EQ(Int14(Receive, 0) & 0xFF, 'y');
    EXPECT_FALSE(Carrier());
    EXPECT_FALSE(DataReady());
}

TEST_F(LineShortcutTest, AHangUpDropsTheCarrierAndTheKeysTypedAhead) {
    CallerSends("q");
    line_.Rearm();
    EXPECT_TRUE(DataReady());
    line_.HangUp();
    EXPECT_FALSE(Carrier());
    EXPECT_FALSE(DataReady());
}

TEST_F(LineShortcutTest, OutputLeavesInOrderAtTheLimitAndAtAFlush) {
    const std::size_t limit = host::StdioLine::OutputLimit;
    std::string sent;
    for (std::size_t i = 0; i + 1 < limit; ++i) {
        sent.push_back(static_cast<char>('a' + i % 26));
        Int14(static_cast<std::uint16_t>(FossilTransmit << 8 | sent.back()), 0);
    }
    EXPECT_EQ(CallerReceives(), "");  // gathered, not yet written
    sent.push_back('!');
    Int14(FossilTransmit << 8 | '!', 0);
    EXPECT_EQ(CallerReceives(), sent);  // the limit pushes it out
    Int14(FossilTransmit << 8 | '?', 0);
    MachineFlush();
    EXPECT_EQ(CallerReceives(), "?");
}

// An output that takes no writes and shows nothing when polled (a descriptor opened for
// reading only): the line learns of it only when a write fails.
struct ReadOnlyOutput {
    ReadOnlyOutput() : fd(::open("/dev/null", O_RDONLY)) {}
    ~ReadOnlyOutput() { ::close(fd); }
    ReadOnlyOutput(const ReadOnlyOutput&) = delete;
    ReadOnlyOutput& operator=(const ReadOnlyOutput&) = delete;
    int fd;
};

class RefusingOutputTest : private ReadOnlyOutput, public LineShortcutTest {
  protected:
    RefusingOutputTest() : LineShortcutTest(fd) {}
};

TEST_F(RefusingOutputTest, AFailedWriteDropsTheCarrierBeforeTheNextByte) {
    const std::size_t limit = host::StdioLine::OutputLimit;
    for (std::size_t i = 0; i + 1 < limit; ++i) {
        ASSERT_TRUE(Carrier()) << "byte " << i;
        Int14(FossilTransmit << 8 | 'x', 0);
    }
    // Within the line's pace, so that the tests around the last byte are answered from
    // what the line keeps, not by asking it.
    line_.AskedNow();
    ASSERT_TRUE(Carrier());
    // The byte at the limit went out and failed: the carrier is gone for the next one.
    Int14(FossilTransmit << 8 | 'x', 0);
    EXPECT_FALSE(Carrier());
}

}  // namespace
