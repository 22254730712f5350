// The gateway's web port end to end: the built mervano-telnetd on loopback with a stand-in
// door, requests and WebSocket frames as a browser sends them and as an attacker would.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <set>
#include <sstream>
#include <thread>

#include "base/cp437.h"
#include "support/gateway_fixture.h"
#include "support/tool_runs.h"
#include "support/web_client.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The three digits of a response's status line; empty for no response.
std::string Status(const std::string& head) {
    const std::size_t space = head.find(' ');
    return space == std::string::npos ? std::string() : head.substr(space + 1, 3);
}

// Requests whose heads never end: `each` connections from every one of `sources`, each
// sending a request line and no more, and made again as soon as the gateway closes it, on a
// thread of their own for as long as the object lives.
class HeadFlood {
  public:
    HeadFlood(std::uint16_t port, std::vector<std::string> sources, int each)
        : port_(port), sources_(std::move(sources)), each_(each), thread_([this] { Run(); }) {}
    ~HeadFlood() {
        stop_ = true;
        thread_.join();
    }
    HeadFlood(const HeadFlood&) = delete;
    HeadFlood& operator=(const HeadFlood&) = delete;

    // Connections made so far.
    std::size_t Made() const { return made_; }

  private:
    void Run() {
        std::vector<std::unique_ptr<WebClient>> clients;
        const auto renew = [&](std::size_t i) {
            auto client = std::make_unique<WebClient>();
            if (client->Connect(port_, sources_[i % sources_.size()].c_str())) {
                client->SendRaw("GET / HTTP/1.1\r\n");
                ++made_;
            }
            clients[i] = std::move(client);
        };
        clients.resize(sources_.size() * static_cast<std::size_t>(each_));
        for (std::size_t i = 0; i < clients.size(); ++i) renew(i);
        while (!stop_) {
            std::vector<pollfd> fds;
            fds.reserve(clients.size());
            for (const auto& client : clients) fds.push_back({client->Socket(), POLLIN, 0});
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                char ignored[512];
                if (read(fds[i].fd, ignored, sizeof ignored) <= 0) renew(i);
            }
        }
    }

    std::uint16_t port_;
    std::vector<std::string> sources_;
    int each_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> made_{0};
    std::thread thread_;
};

class WebGateway : public GatewayFixture {
  protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        // A door that says it is there, then echoes what it is sent.
        WriteScript(echoDoor_, "echo ready\nexec cat\n");
    }

    void StartServer(const std::vector<std::string>& options = {}, const fs::path& door = {}) {
        const std::string line = StartGateway(
            With({"--web", "0", "--ansi", "no", "--nodes", "8", "--per-address", "8"}, options),
            door.empty() ? echoDoor_.string() : door.string(), {}, "web page at http://");
        ASSERT_NE(line, "") << AllLogged();
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
        host_ = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
    }

    // A call from the page, in the door; the door's greeting taken.
    std::unique_ptr<WebClient> CallIn(const char* source = nullptr) {
        auto client = std::make_unique<WebClient>();
        EXPECT_TRUE(client->Connect(port_, source));
        EXPECT_TRUE(client->OpenCall());
        EXPECT_TRUE(client->WaitForScreen("ready\n", 5s)) << client->screen;
        return client;
    }

    // The answer to one request on a connection of its own: its head, and what follows
    // within a moment; `closed` tells whether the server closed the connection by then.
    std::string Ask(const std::string& request, std::string* body = nullptr,
                    bool* closed = nullptr) {
        WebClient client;
        EXPECT_TRUE(client.Connect(port_));
        client.SendRaw(request);
        std::string head = client.Head(3s);
        client.WaitClosed(300ms);
        if (body != nullptr) *body = client.data;
        if (closed != nullptr) *closed = client.closed;
        return head;
    }

    void ExpectNoDoorWithin(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!Children(server_->Pid()).empty() && Clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        WaitLog("no such line", 100ms);  // what the gateway has said, for the message
        EXPECT_EQ(Children(server_->Pid()), "") << "doors left running; the log: " << AllLogged();
    }

    fs::path echoDoor_ = dir_.Path() / "echo-door";
    // A page load as a browser makes it, from `source`: the page and its script on one
    // connection, then the call's WebSocket, into the door, all within `limit`.
    bool PageLoads(const char* source, std::chrono::milliseconds limit) {
        const auto start = Clock::now();
        const auto left = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(start + limit -
                                                                         Clock::now());
        };
        WebClient page;
        if (!page.Connect(port_, source)) return false;
        for (const char* path : {"/", "/terminal.js"}) {
            page.SendRaw(std::string("GET ") + path + " HTTP/1.1\r\n" + host_ + "\r\n");
            const std::string head = page.Head(left());
            if (Status(head) != "200" || page.Body(head, left()).empty()) return false;
        }
        WebClient call;
        return call.Connect(port_, source) && call.OpenCall() &&
               call.WaitForScreen("ready\n", left()) && Clock::now() <= start + limit;
    }

    std::string host_;  // the Host header a browser sends for the page
};

TEST_F(WebGateway, ServesThePageAndNothingElse) {
    StartServer();
    const std::string page = ReadFile(fs::path(MERVANO_WEB_PAGE_DIR) / "index.html");
    std::string body;
    const std::string head = Ask("GET / HTTP/1.1\r\n" + host_ + "\r\n", &body);
    EXPECT_EQ(Status(head), "200") << head;
    EXPECT_EQ(body, page);
    EXPECT_NE(head.find("content-security-policy: default-src 'self'"), std::string::npos);

    struct Case {
        const char* what;
        std::string request;
        std::string status;  // empty: closed without an answer
    };
    const std::string& host = host_;
    std::string manyHeaders = "GET / HTTP/1.1\r\n" + host;
    for (int i = 0; i < 60; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'v') + "\r\n";
    std::string garbage;
    for (int i = 0; i < 1024; ++i) garbage.push_back(static_cast<char>(i));
    const std::vector<Case> cases = {
        {"the terminal", "GET /xterm.mjs HTTP/1.1\r\n" + host + "\r\n", "200"},
        {"the font", "GET /terminal.ttf HTTP/1.1\r\n" + host + "\r\n", "200"},
        {"the page's icon", "GET /favicon.ico HTTP/1.1\r\n" + host + "\r\n", "200"},
        {"HEAD", "HEAD / HTTP/1.1\r\n" + host + "\r\n", "200"},
        {"a query is no other page", "GET /?page=../../etc/passwd HTTP/1.1\r\n" + host + "\r\n",
         "200"},
        {"a file that is not served", "GET /package.json HTTP/1.1\r\n" + host + "\r\n", "404"},
        {"dot-dot", "GET /../../../../etc/passwd HTTP/1.1\r\n" + host + "\r\n", "404"},
        {"encoded dot-dot", "GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\n" + host + "\r\n", "404"},
        {"POST with a body", "POST / HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello",
         "405"},
        {"OPTIONS", "OPTIONS / HTTP/1.1\r\n" + host + "\r\n", "405"},
        {"a 10 KB path", "GET /" + std::string(10000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", ""},
        {"6 KB of headers", manyHeaders + "\r\n", ""},
        {"bytes that are no request", garbage, "403"},
        {"HTTP/2 in the clear", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n" + std::string(24, '\0'), "403"},
        {"an upgrade to HTTP/2",
         "GET / HTTP/1.1\r\n" + host +
             "Connection: Upgrade, HTTP2-Settings\r\nUpgrade: h2c\r\nHTTP2-Settings: "
             "AAMAAABk\r\n\r\n",
         "403"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        std::string answer;
        bool closed = false;
        const std::string got = Ask(one.request, &answer, &closed);
        EXPECT_EQ(Status(got), one.status) << got;
        if (one.status.empty()) {
            EXPECT_TRUE(closed);
        }
        EXPECT_EQ(answer.find("root:"), std::string::npos);
    }
    // None of it did any harm: the page is still served, and no door was started.
    EXPECT_EQ(Status(Ask("GET / HTTP/1.1\r\n" + host_ + "\r\n")), "200");
    EXPECT_EQ(Children(server_->Pid()), "");
}

TEST_F(WebGateway, OpensACallOnlyForThePage) {
    StartServer();
    WebClient probe;
    ASSERT_TRUE(probe.Connect(port_));
    const std::string origin = probe.PageOrigin();
    const std::string protocol = "Sec-WebSocket-Protocol: mervano\r\n";
    struct Case {
        const char* what;
        std::string headers;
        std::string path;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"the page", origin + protocol, "/call", true},
        {"no Origin: no browser, no page of another's", protocol, "/call", true},
        {"the scheme in capitals", "Origin: HTTP://" + probe.Host() + "\r\n" + protocol, "/call",
         true},
        {"a page of another site", "Origin: http://evil.example\r\n" + protocol, "/call", false},
        {"another port of this host", "Origin: http://127.0.0.1:1\r\n" + protocol, "/call", false},
        {"a file or a sandboxed frame", "Origin: null\r\n" + protocol, "/call", false},
        {"two Origins", origin + "Origin: http://evil.example\r\n" + protocol, "/call", false},
        {"another path", origin + protocol, "/other", false},
        {"no protocol named", origin, "/call", false},
        {"another protocol", origin + "Sec-WebSocket-Protocol: chat\r\n", "/call", false},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        WebClient client;
        ASSERT_TRUE(client.Connect(port_));
        client.SendRaw(client.UpgradeRequest(one.headers, one.path));
        const std::string head = client.Head(3s);
        EXPECT_EQ(Status(head) == "101", one.opens) << head;
        if (one.opens) {
            EXPECT_TRUE(client.WaitForScreen("ready\n", 5s));
        } else {
            EXPECT_TRUE(client.WaitClosed(3s));
        }
    }
    // The same request with the broken parts a browser never sends.
    WebClient noHost;
    ASSERT_TRUE(noHost.Connect(port_));
    std::string request = noHost.UpgradeRequest(origin + protocol);
    request.erase(request.find("Host: "),
                  request.find("\r\n", request.find("Host: ")) + 2 - request.find("Host: "));
    noHost.SendRaw(request);
    EXPECT_NE(Status(noHost.Head(3s)), "101");
    for (const std::string version : {"8", "99"}) {
        WebClient old;
        ASSERT_TRUE(old.Connect(port_));
        std::string upgrade = old.UpgradeRequest(origin + protocol);
        upgrade.replace(upgrade.find("Version: 13"), 11, "Version: " + version);
        old.SendRaw(upgrade);
        EXPECT_NE(Status(old.Head(3s)), "101") << version;
    }
    EXPECT_TRUE(Logged("refused peer=127.0.0.1:"));
    EXPECT_TRUE(
        Logged("via=http://evil.example (a WebSocket from a page the gateway did not serve"));
    ExpectNoDoorWithin(5s);
}

// The page and its WebSocket only for a Host that names the gateway. A page of someone
// else's whose name was pointed at this machine (DNS rebinding) is asked for by that name,
// with an Origin to match, and is turned away before the Origin is looked at.
TEST_F(WebGateway, OnlyAHostThatNamesTheGatewayIsServed) {
    StartServer({"--web-host", "bbs.example.org", "--web-host", "[2001:DB8::5]"});
    const std::string port = std::to_string(port_);
    struct Case {
        std::string host;  // empty: no Host header
        bool served;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1:" + port, true},  // the address it was reached at
        {"localhost:" + port, true},         {"LocalHost", true},
        {"bbs.example.org", true},  // a proxy's, given with --web-host
        {"BBS.Example.org:443", true},       {"[2001:db8::5]:8080", true},
        {"evil.example:" + port, false},     {"bbs.example.org.evil.example", false},
        {"127.0.0.2:" + port, false},  // this machine, but not where the gateway listens
        {"127.0.0.1:" + port + ":1", false}, {"", false},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.host);
        const std::string hostLine = one.host.empty() ? "" : "Host: " + one.host + "\r\n";
        EXPECT_EQ(Status(Ask("GET / HTTP/1.1\r\n" + hostLine + "\r\n")),
                  one.served ? "200" : "421");
        WebClient call;
        ASSERT_TRUE(call.Connect(port_));
        std::string upgrade = call.UpgradeRequest(
            "Origin: http://" + one.host + "\r\nSec-WebSocket-Protocol: mervano\r\n", "/call",
            one.host);
        if (one.host.empty()) {
            const std::size_t line = upgrade.find("Host: ");
            upgrade.erase(line, upgrade.find("\r\n", line) + 2 - line);
        }
        call.SendRaw(upgrade);
        EXPECT_EQ(Status(call.Head(3s)), one.served ? "101" : "421");
        if (one.served) {
            EXPECT_TRUE(call.WaitForScreen("ready\n", 5s));
        }
    }
    EXPECT_TRUE(
        Logged("(a request for Host evil.example:" + port + ", which names some other site"));
}

TEST_F(WebGateway, MalformedFramesEndTheCallAndNothingElse) {
    StartServer();
    struct Case {
        const char* what;
        std::vector<WebFrame> frames;
        int closeCode;  // -1: the connection just closes
    };
    const auto text = [](std::string payload) {
        WebFrame frame;
        frame.payload = std::move(payload);
        return frame;
    };
    const auto with = [](WebFrame frame, const std::function<void(WebFrame&)>& change) {
        change(frame);
        return frame;
    };
    const std::vector<Case> cases = {
        {"a frame that claims 2^63 bytes",
         {with(text("abc"), [](WebFrame& f) { f.claimedLength = (1ULL << 63) - 1; })},
         1009},
        {"a message of 5000 bytes", {text(std::string(5000, 'x'))}, 1009},
        {"fragments of 6000 bytes in all",
         {with(text(std::string(2000, 'x')), [](WebFrame& f) { f.fin = false; }),
          with(text(std::string(2000, 'x')),
               [](WebFrame& f) {
                   f.opcode = Continuation;
                   f.fin = false;
               }),
          with(text(std::string(2000, 'x')), [](WebFrame& f) { f.opcode = Continuation; })},
         1009},
        {"text that is no UTF-8", {text("\xff\xfe\xfd")}, 1007},
        {"a reserved bit", {with(text("hi"), [](WebFrame& f) { f.rsv = 4; })}, 1002},
        {"an opcode of no frame", {with(text("hi"), [](WebFrame& f) { f.opcode = 3; })}, 1002},
        {"a fragmented ping",
         {with(text("p"),
               [](WebFrame& f) {
                   f.opcode = PingFrame;
                   f.fin = false;
               })},
         1002},
        {"a ping of 200 bytes",
         {with(text(std::string(200, 'p')), [](WebFrame& f) { f.opcode = PingFrame; })},
         -1},
        {"a continuation that continues nothing",
         {with(text("hi"), [](WebFrame& f) { f.opcode = Continuation; })},
         1002},
        {"a close with a code that is none",
         {with(text("\x03\xe7"), [](WebFrame& f) { f.opcode = CloseFrame; })},
         1002},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        auto caller = CallIn();
        for (const WebFrame& frame : one.frames) caller->Send(frame);
        EXPECT_EQ(caller->CloseCode(5s), one.closeCode);
        EXPECT_TRUE(caller->WaitClosed(5s));
        EXPECT_NE(WaitLog("how=hang-up"), "");
        ExpectNoDoorWithin(2s);
    }
    // The library takes a client's frame that is not masked (RFC 6455 says it must not);
    // it does no harm, and the keys reach the door as any others.
    auto caller = CallIn();
    caller->Send(with(text("plain\n"), [](WebFrame& f) { f.masked = false; }));
    EXPECT_TRUE(caller->WaitForScreen("plain\n", 5s)) << caller->screen;
    // A message in binary is keys as well.
    caller->Send(with(text("binary\n"), [](WebFrame& f) { f.opcode = BinaryFrame; }));
    EXPECT_TRUE(caller->WaitForScreen("binary\n", 5s)) << caller->screen;
}

TEST_F(WebGateway, FloodsEitherWayAreBounded) {
    const fs::path sleeper = dir_.Path() / "sleeper";
    WriteScript(sleeper, "echo ready\nexec sleep 60\n");
    const fs::path talker = dir_.Path() / "talker";
    WriteScript(talker, "echo ready\nexec yes 'the door talks and talks'\n");
    struct Case {
        const char* what;
        fs::path door;
        std::function<void(WebClient&)> act;
    };
    WebFrame keys;
    keys.payload = std::string(1000, 'k');
    const std::string flood = Encoded(keys);
    const std::vector<Case> cases = {
        {"keys to a door that never reads", sleeper,
         [&](WebClient& caller) {
             const std::size_t taken = Flood(caller.Socket(), flood, 8s);
             // The gateway stopped reading: the flood stalled long before its end.
             EXPECT_LT(taken, 16u * 1024 * 1024);
         }},
        {"a page that never reads what the door writes", talker,
         [&](WebClient&) { EXPECT_NE(WaitLog("how=hang-up", 15s), ""); }},
        // Each head may take the 10 s the library gives it; new ones take their slots from
        // the oldest of the busiest address, so a newcomer never waits for one to end.
        {"requests whose heads never end, 16 from each of 4 addresses, renewed as they close",
         sleeper,
         [&](WebClient&) {
             HeadFlood heads(port_, {"127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14"}, 16);
             const auto deadline = Clock::now() + 5s;
             while (heads.Made() < 64 && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
             std::this_thread::sleep_for(300ms);
             for (const char* source : {"127.0.0.21", "127.0.0.22", "127.0.0.23"}) {
                 EXPECT_TRUE(PageLoads(source, 2s)) << "a page load from " << source;
             }
             EXPECT_GT(heads.Made(), 64u) << "the flood's connections were given up and renewed";
             EXPECT_TRUE(Logged("whose head had not come in was given up for a newer one"));
         }},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        log_.clear();
        StartServer({"--stall-limit", "2"}, one.door);
        WebClient caller;
        ASSERT_TRUE(caller.Connect(port_));
        ASSERT_TRUE(caller.OpenCall());
        one.act(caller);
        // Another caller is served meanwhile.
        auto good = CallIn("127.0.0.9");
        const long peakKb = ProcStatusKb(server_->Pid(), "VmHWM");
        EXPECT_GT(peakKb, 0);
        // A sanitized gateway keeps what it freed in quarantine: after a flood of connections
        // its peak is the checker's.
        if (MERVANO_SANITIZED == 0) {
            EXPECT_LT(peakKb, 64 * 1024) << "the gateway's peak memory, kB";
        }
        caller.HangUp();
        good->HangUp();
        ExpectNoDoorWithin(5s);
        server_.reset();
    }
}

TEST_F(WebGateway, APageIsACallerLikeAnyOther) {
    StartServer({"--nodes", "1"});
    auto first = CallIn();
    EXPECT_NE(WaitLog("door node=1 peer=127.0.0.1:"), "");
    // The page's caller holds the one node: the next page, and a telnet caller, get the busy
    // line.
    WebClient second;
    ASSERT_TRUE(second.Connect(port_));
    ASSERT_TRUE(second.OpenCall());
    EXPECT_TRUE(second.WaitForScreen(BusyLine, 5s)) << second.screen;
    EXPECT_EQ(second.CloseCode(5s), 1000);
    EXPECT_NE(WaitLog("(all 1 nodes are busy)"), "");
    EXPECT_NE(log_.back().find("via=http://127.0.0.1:" + std::to_string(port_)), std::string::npos)
        << log_.back();
    // What the door writes reaches the page, as UTF-8: code page 437's box corner.
    first->Send(WebFrame{true, 0, TextFrame, true, "\xe2\x95\x92 typed\n", {}});
    EXPECT_TRUE(first->WaitForScreen("\xe2\x95\x92 typed\n", 5s)) << first->screen;
    // SIGTERM: the goodbye, and the page's WebSocket closed as it should be.
    kill(server_->Pid(), SIGTERM);
    EXPECT_TRUE(first->WaitForScreen("The system is going down - goodbye.", 5s)) << first->screen;
    EXPECT_EQ(first->CloseCode(5s), 1000);
    EXPECT_EQ(server_->Wait(10s), 0);
}

// Connections that hold the web port (here, responses that are never read) are counted per
// address: past the limit, one more from that address is closed unanswered, others are
// served, and an address whose connections have gone is served again.
// One address holds so many connections at once; with --per-network, one network does, as it
// has so many calls.
TEST_F(WebGateway, OneAddressHoldsAtMostSoManyConnections) {
    const auto served = [&](const char* source) {
        WebClient client;
        if (!client.Connect(port_, source)) return false;
        client.SendRaw("GET / HTTP/1.1\r\n" + host_ + "\r\n");
        return Status(client.Head(3s)) == "200";
    };
    // 16 connections from 127.0.0.5, each with a response it does not read.
    const auto hold = [&](std::vector<std::unique_ptr<WebClient>>& held) {
        for (int i = 0; i < 16; ++i) {
            held.push_back(std::make_unique<WebClient>());
            held.back()->receiveBuffer = 4096;
            ASSERT_TRUE(held.back()->Connect(port_, "127.0.0.5"));
            held.back()->SendRaw("GET /xterm.mjs HTTP/1.1\r\n" + host_ + "\r\n");
        }
    };
    struct Case {
        std::vector<std::string> options;
        std::string counted;   // what the limit counted the connections from
        bool neighbourServed;  // ... and whether 127.0.0.6 is another address for it
    };
    const Case cases[] = {
        {{}, "127.0.0.5", true},
        {{"--per-network", "24,64"}, "127.0.0.0/24", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counted);
        log_.clear();
        StartServer(c.options);
        std::vector<std::unique_ptr<WebClient>> held;
        hold(held);
        WebClient over;
        ASSERT_TRUE(over.Connect(port_, "127.0.0.5"));
        over.SendRaw("GET / HTTP/1.1\r\n" + host_ + "\r\n");
        EXPECT_EQ(over.Head(3s), "");
        EXPECT_TRUE(over.closed);
        EXPECT_TRUE(Logged("web: connections refused: 16 web connections from " + c.counted));
        EXPECT_EQ(served("127.0.0.6"), c.neighbourServed);
        EXPECT_TRUE(served("127.0.1.6")) << "another network";
        held.clear();
        bool again = false;
        for (int attempt = 0; attempt < 20 && !again; ++attempt) {
            again = served("127.0.0.5");
            if (!again) std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(again) << "the address's connections have gone, its count has not";
        server_.reset();
    }
    // A trusted proxy's connections are its callers': they count against the limit in all
    // only, and not against the addresses of its network.
    StartServer({"--per-network", "24,64", "--web-proxy", "127.0.0.5"});
    std::vector<std::unique_ptr<WebClient>> proxied;
    hold(proxied);
    EXPECT_TRUE(served("127.0.0.5")) << "the proxy";
    EXPECT_TRUE(served("127.0.0.6")) << "the proxy's neighbour";
}

TEST_F(WebGateway, TheWebPortMayHaveAnAddressOfItsOwn) {
    StartServer({"--listen", "127.0.0.1", "--web", "127.0.0.3:0"});
    EXPECT_NE(log_.back().find("web page at http://127.0.0.3:"), std::string::npos) << log_.back();
    WebClient page;
    ASSERT_TRUE(page.Connect(port_, nullptr, "127.0.0.3"));
    ASSERT_TRUE(page.OpenCall());
    EXPECT_TRUE(page.WaitForScreen("ready\n", 5s));
    WebClient elsewhere;
    EXPECT_FALSE(elsewhere.Connect(port_, nullptr, "127.0.0.1"));
}

TEST_F(WebGateway, AProxysForwardedAddressIsBelievedOnlyFromTheProxy) {
    struct Case {
        std::vector<std::string> options;
        std::string forwardedFor;
        std::string peer;
    };
    const std::vector<Case> cases = {
        {{"--web-proxy", "127.0.0.1"}, "198.51.100.1, 203.0.113.9", "peer=203.0.113.9:0 "},
        {{"--web-proxy", "::ffff:127.0.0.1"}, "2001:db8::7", "peer=[2001:db8::7]:0 "},
        {{"--web-proxy", "127.0.0.1"}, "not an address", "peer=127.0.0.1:"},
        {{"--web-proxy", "192.0.2.1"}, "203.0.113.9", "peer=127.0.0.1:"},
        {{}, "203.0.113.9", "peer=127.0.0.1:"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.forwardedFor);
        log_.clear();
        StartServer(one.options);
        WebClient caller;
        ASSERT_TRUE(caller.Connect(port_));
        ASSERT_TRUE(caller.OpenCall("X-Forwarded-For: " + one.forwardedFor + "\r\n"));
        const std::string call = WaitLog(" call node=1 ");
        EXPECT_NE(call.find(one.peer), std::string::npos) << call;
        server_.reset();
    }
}

TEST_F(WebGateway, WithoutThePagesFilesItSaysWhereToFindThem) {
    const RunResult missing = RunTool({MERVANO_TELNETD_PATH, "--port", "0", "--web", "0",
                                       "--web-files", (dir_.Path() / "none").string(),
                                       "--door-binary", echoDoor_.string(), door_.string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("give the page's directory with --web-files"), std::string::npos)
        << missing.err;
}

// Every glyph code page 437 has, as the door's screen reaches the page, is in the font the
// page is served.
TEST(WebPage, TheFontHasEveryGlyphOfCodePage437) {
    const fs::path font = fs::path(MERVANO_WEB_PAGE_DIR) / "terminal.ttf";
    const RunResult query = RunTool({"/usr/bin/fc-query", "--format", "%{charset}", font.string()});
    ASSERT_EQ(query.exitCode, 0) << "fc-query (Debian package fontconfig) reads the font: "
                                 << query.err;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    std::istringstream words(query.out);
    for (std::string word; words >> word;) {
        const std::size_t dash = word.find('-');
        const auto first = static_cast<char32_t>(std::stoul(word.substr(0, dash), nullptr, 16));
        const auto last =
            dash == std::string::npos
                ? first
                : static_cast<char32_t>(std::stoul(word.substr(dash + 1), nullptr, 16));
        ranges.emplace_back(first, last);
    }
    ASSERT_FALSE(ranges.empty()) << query.out;
    std::string missing;
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t glyph = base::Cp437ToUnicode(static_cast<std::uint8_t>(byte));
        const bool found = std::any_of(ranges.begin(), ranges.end(), [&](const auto& range) {
            return range.first <= glyph && glyph <= range.second;
        });
        if (!found) missing += " " + std::to_string(byte);
    }
    EXPECT_EQ(missing, "") << "code page 437 bytes whose glyph the font lacks";
}

}  // namespace
}  // namespace toolstest
