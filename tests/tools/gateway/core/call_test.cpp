// One call with its caller's link in memory and a stand-in door: how keys and screen move
// between them, whatever order the link and the door's line become ready in.
#include "tools/gateway/core/call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/tool_runs.h"

namespace tools {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A link holding a whole paste at once, as a telnet link full of keys holds them: it reads
// its connection no more, so it tells of input once and then only when keys are taken.
class PastedLink final : public CallerLink {
  public:
    explicit PastedLink(std::string keys) : keys_(std::move(keys)) {}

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
    std::size_t OutputRoom() const override { return 64 * 1024; }
    std::size_t Unsent() const override { return 0; }
    void DiscardInput() override { taken_ = keys_.size(); }
    void DiscardOutput() override {}
    std::uint64_t BytesIn() const override { return keys_.size(); }
    std::uint64_t BytesOut() const override { return screen.size(); }
    void Close(std::chrono::milliseconds) override { closed_ = true; }
    bool Finished() const override { return closed_; }

    void TellOfInput() { listener_->OnCallerInput(); }

    std::string screen;

  private:
    std::string keys_;
    std::size_t taken_ = 0;
    Listener* listener_ = nullptr;
    CallerPeer peer_{"127.0.0.1", 1, "test"};
    bool closed_ = false;
};

// A paste far larger than the call's queues and the door's line reaches the door whole and
// in order, with no more word from the link than its first: each time the door's line has
// room again, the call takes the next keys itself.
TEST(ToolsGatewayCall, APasteLargerThanEveryQueueReachesTheDoorWhole) {
    toolstest::TempDir dir;
    const fs::path door = dir.Path() / "door";
    const fs::path echo = dir.Path() / "echo";
    fs::create_directories(door);
    toolstest::WriteScript(echo, "exec cat\n");
    CallSettings settings;
    settings.doorDir = door;
    settings.doorBinary = echo;
    settings.ansi = AnsiChoice::No;
    settings.charset = CharsetChoice::Cp437;
    GatewayLog log("test");
    ASSERT_NO_THROW(log.Open(GatewayLog::Target::File, dir.Path() / "log"));

    std::string paste;
    for (int line = 0; paste.size() < 256 * 1024; ++line) {
        paste += "line " + std::to_string(line) + " of the paste\r";
    }
    EventLoop loop;
    auto owned = std::make_unique<PastedLink>(paste);
    PastedLink& link = *owned;
    Call call(loop, settings, log, std::move(owned), NodeDirectory::At(dir.Path() / "node1"), 1);
    call.Start();
    link.TellOfInput();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (link.screen.size() < paste.size() && std::chrono::steady_clock::now() < deadline) {
        loop.RunOnce(100ms);
    }
    EXPECT_EQ(link.screen.size(), paste.size());
    EXPECT_TRUE(link.screen == paste) << "the door echoed the paste changed";
}

}  // namespace
}  // namespace tools
