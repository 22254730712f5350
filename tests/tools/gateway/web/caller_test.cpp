// A page's WebSocket as the gateway's link to the caller, on a web server in this process: the
// test plays the page on a loopback socket and the gateway on the link, and runs the loop
// itself between the two, so that nothing but the link's own bounds decides what moves.
#include "tools/gateway/web/caller.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "support/tool_runs.h"
#include "support/web_client.h"
#include "tools/gateway/core/socket_acceptor.h"
#include "tools/gateway/web/server.h"

namespace tools {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PageCall {
  public:
    PageCall()
        : server_(loop, WebFiles::Load(MERVANO_WEB_PAGE_DIR), {}, log_,
                  [this](std::unique_ptr<CallerLink> arrived) { link = std::move(arrived); }) {
        listening_ = toolstest::ListenOnLoopback(port_);
    }
    ~PageCall() {
        link.reset();
        if (listening_ >= 0) close(listening_);
    }
    PageCall(const PageCall&) = delete;
    PageCall& operator=(const PageCall&) = delete;

    // The page's WebSocket, accepted as the gateway accepts a caller: true once it is open.
    bool Open() {
        if (listening_ < 0 || !page.Connect(port_)) return false;
        const int fd = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return false;
        PrepareCallerSocket(fd);
        server_.Adopt(fd);
        page.SendRaw(
            page.UpgradeRequest(page.PageOrigin() + "Sec-WebSocket-Protocol: mervano\r\n"));
        const auto deadline = Clock::now() + 10s;
        while (link == nullptr && Clock::now() < deadline) loop.RunOnce(10ms);
        return link != nullptr && page.Head(5s).rfind("HTTP/1.1 101", 0) == 0;
    }

    // Sends as much of `wire` past `sent` as the socket takes now; returns the new `sent`.
    std::size_t SendSome(const std::string& wire, std::size_t sent) {
        while (sent < wire.size()) {
            const ssize_t n = send(page.Socket(), wire.data() + sent, wire.size() - sent,
                                   MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        return sent;
    }

    EventLoop loop;
    toolstest::WebClient page;
    std::unique_ptr<CallerLink> link;

  private:
    GatewayLog log_{"test"};
    WebServer server_;
    int listening_ = -1;
    std::uint16_t port_ = 0;
};

// A paste far past what the link queues, while nobody takes the keys: the link stops reading
// its socket, the rest waits there, and the whole paste comes through once keys are taken.
TEST(ToolsWebCaller, KeysPastTheInputLimitWaitInTheSocketAndArriveWhole) {
    PageCall call;
    ASSERT_TRUE(call.Open());
    std::string keys;
    for (int i = 0; keys.size() < 64 * 1024; ++i) keys += "key " + std::to_string(i) + "\r";
    std::string wire;
    for (std::size_t at = 0; at < keys.size(); at += 4000) {
        toolstest::WebFrame message;
        message.payload = keys.substr(at, 4000);
        wire += toolstest::Encoded(message);
    }
    std::size_t sent = 0;
    for (int round = 0; round < 100; ++round) {
        sent = call.SendSome(wire, sent);
        call.loop.RunOnce(10ms);
    }
    ASSERT_FALSE(call.link->Finished()) << "the link closed on a paste it was not reading";

    std::string got;
    const auto deadline = Clock::now() + 20s;
    while (got.size() < keys.size() && !call.link->Finished() && Clock::now() < deadline) {
        call.link->Receive(got, 4096);
        sent = call.SendSome(wire, sent);
        call.loop.RunOnce(10ms);
    }
    EXPECT_FALSE(call.link->Finished());
    EXPECT_EQ(got.size(), keys.size());
    EXPECT_TRUE(got == keys) << "the paste arrived changed";
}

// The gateway sends no more than the link's room, which is what the limit leaves beside what
// is queued, whether the page reads or not; and all that was sent reaches the page whole.
TEST(ToolsWebCaller, WhatIsQueuedAndTheRoomLeftNeverPassTheLimit) {
    PageCall call;
    ASSERT_TRUE(call.Open());
    std::string screen;
    std::size_t sends = 0;
    const auto fill = [&] {
        // A bounded number of pieces: a room that never shrinks must not hang the test.
        for (int piece = 0; piece < 100 && call.link->OutputRoom() > 0; ++piece, ++sends) {
            const std::string line = "line " + std::to_string(sends) + "\r\n";
            const std::string bytes = line.substr(0, call.link->OutputRoom());
            call.link->Send(bytes);
            screen += bytes;
            ASSERT_LE(call.link->Unsent() + call.link->OutputRoom(), WebCaller::OutputLimit)
                << "queued " << call.link->Unsent() << ", room " << call.link->OutputRoom();
        }
    };
    for (int round = 0; round < 200 && screen.size() < 256 * 1024; ++round) {
        fill();
        if (::testing::Test::HasFatalFailure()) return;
        call.loop.RunOnce(5ms);
    }
    ASSERT_GT(screen.size(), WebCaller::OutputLimit) << "nothing went out to the page";

    const std::string tail = screen.substr(screen.size() - 20);
    const auto deadline = Clock::now() + 20s;
    while (!call.page.WaitForScreen(tail, 10ms) && !call.page.closed && Clock::now() < deadline) {
        call.loop.RunOnce(5ms);
    }
    EXPECT_EQ(call.page.screen.size(), screen.size());
    EXPECT_TRUE(call.page.screen == screen) << "the screen reached the page changed";
}

}  // namespace
}  // namespace tools
