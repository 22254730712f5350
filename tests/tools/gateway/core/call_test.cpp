// One call with its caller's link in memory and a stand-in door: how keys and screen move
// between them, whatever order the link and the door's line become ready in, and what ends it.
#include "tools/gateway/core/call.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <string>

#include "support/tool_runs.h"

namespace tools {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A link holding all the caller's keys at once, as a telnet link full of keys holds them: it
// reads its connection no more, so it tells of input once and then only when keys are taken.
// Its room for the screen is what the test sets.
class MemoryLink final : public CallerLink {
  public:
    explicit MemoryLink(std::string keys) : keys_(std::move(keys)) {}

    void SetListener(Listener* listener) override { listener_ = listener; }
    const CallerPeer& Peer() const override { return peer_; }
    CallerTerminal Terminal() const override { return {}; }
    std::size_t Receive(std::string& into, std::size_t max) override {
        const std::size_t count = std::min(max, keys_.size() - taken_);
        into.append(keys_, taken_, count);
        taken_ += count;
        return count;
    }
    void Send(std::string_view bytes) override { screen.append(bytes); }
    std::size_t OutputRoom() const override { return closed_ ? 0 : room; }
    std::size_t Unsent() const override { return 0; }
    void DiscardInput() override { taken_ = keys_.size(); }
    void DiscardOutput() override {}
    std::uint64_t BytesIn() const override { return keys_.size(); }
    std::uint64_t BytesOut() const override { return screen.size(); }
    void Close(std::chrono::milliseconds) override { closed_ = true; }
    bool Finished() const override { return closed_; }

    void TellOfInput() { listener_->OnCallerInput(); }
    void TellOfRoom() { listener_->OnCallerRoom(); }

    std::string screen;
    std::size_t room = 64 * 1024;

  private:
    std::string keys_;
    std::size_t taken_ = 0;
    Listener* listener_ = nullptr;
    CallerPeer peer_{"127.0.0.1", 1, "test"};
    bool closed_ = false;
};

// Calls on one loop with a stand-in door, logged to a file of the test's own.
class CallBench {
  public:
    explicit CallBench(const std::string& doorScript) {
        fs::create_directories(door_);
        toolstest::WriteScript(dir_.Path() / "door-binary", doorScript);
        settings.doorDir = door_;
        settings.doorBinary = dir_.Path() / "door-binary";
        settings.ansi = AnsiChoice::No;
        settings.charset = CharsetChoice::Cp437;
        EXPECT_NO_THROW(log_.Open(GatewayLog::Target::File, dir_.Path() / "log"));
    }

    // A call on node `node`; the link it gets is put in `link`.
    std::unique_ptr<Call> Dial(int node, std::string keys, MemoryLink*& link) {
        auto owned = std::make_unique<MemoryLink>(std::move(keys));
        link = owned.get();
        return std::make_unique<Call>(
            loop, settings, log_, std::move(owned),
            NodeDirectory::At(dir_.Path() / ("node" + std::to_string(node))), node);
    }
    std::string Log() const { return toolstest::ReadFile(dir_.Path() / "log"); }

    // Rounds of the loop until `done`, twenty seconds at most.
    void RunUntil(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + 20s;
        while (!done() && Clock::now() < deadline) loop.RunOnce(100ms);
    }

    CallSettings settings;
    EventLoop loop;

  private:
    toolstest::TempDir dir_;
    fs::path door_ = dir_.Path() / "door";
    GatewayLog log_{"test"};
};

// A paste far larger than the call's queues and the door's line reaches the door whole and
// in order, with no more word from the link than its first: each time the door's line has
// room again, the call takes the next keys itself.
TEST(ToolsGatewayCall, APasteLargerThanEveryQueueReachesTheDoorWhole) {
    CallBench bench("exec cat\n");
    std::string paste;
    for (int line = 0; paste.size() < 256 * 1024; ++line) {
        paste += "line " + std::to_string(line) + " of the paste\r";
    }
    MemoryLink* link = nullptr;
    auto call = bench.Dial(1, paste, link);
    call->Start();
    link->TellOfInput();
    bench.RunUntil([&] { return link->screen.size() >= paste.size(); });
    EXPECT_EQ(link->screen.size(), paste.size());
    EXPECT_TRUE(link->screen == paste) << "the door echoed the paste changed";
}

// The login limit lets go of a caller who has not given a name by then, and of no caller who
// has: the two are called at once, so the one in the door has passed the limit when the other
// is let go.
TEST(ToolsGatewayCall, TheLoginLimitEndsACallOnlyBeforeTheDoor) {
    CallBench bench("exec cat\n");
    bench.settings.askName = true;
    bench.settings.loginLimit = 1s;
    MemoryLink* named = nullptr;
    MemoryLink* silent = nullptr;
    auto inDoor = bench.Dial(1, "Jane\r", named);
    auto asked = bench.Dial(2, "", silent);
    inDoor->Start();
    asked->Start();
    ASSERT_NE(inDoor->DoorPid(), 0) << named->screen;
    bench.RunUntil([&] { return silent->Finished(); });
    ASSERT_TRUE(silent->Finished()) << "the silent caller was not let go at the limit";
    // Any round may be the one its limit would fire in.
    bench.loop.RunOnce(100ms);
    EXPECT_FALSE(named->Finished()) << "the caller in the door was cut off at the login limit";
    EXPECT_NE(inDoor->DoorPid(), 0);
    asked->LogEnd();
    EXPECT_NE(bench.Log().find("end node=2 peer=127.0.0.1:1 via=test"), std::string::npos);
    EXPECT_NE(bench.Log().find("how=limit"), std::string::npos) << bench.Log();
}

// A caller who takes nothing leaves the door's screen on the door's line: the call waits for
// room without waking for the line, and reads on once there is room.
TEST(ToolsGatewayCall, TheDoorsScreenIsReadOnlyAsTheCallerHasRoomForIt) {
    CallBench bench("exec yes 'the door talks'\n");
    MemoryLink* link = nullptr;
    auto call = bench.Dial(1, "", link);
    link->room = 0;
    call->Start();
    ASSERT_NE(call->DoorPid(), 0);
    // Processor time, not rounds or wall time: the wait is the same under any load.
    const auto processorTime = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto usedBefore = processorTime();
    const auto waitEnds = Clock::now() + 1s;
    while (Clock::now() < waitEnds) bench.loop.RunOnce(100ms);
    EXPECT_LT(processorTime() - usedBefore, 250ms) << "the call spun on the door's line";
    EXPECT_EQ(link->screen, "");

    link->room = 64 * 1024;
    link->TellOfRoom();
    bench.RunUntil([&] { return link->screen.size() >= 10000; });
    EXPECT_EQ(link->screen.substr(0, 30), "the door talks\nthe door talks\n");
}

}  // namespace
}  // namespace tools
