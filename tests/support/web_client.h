// A client of the web port that says exactly what it is told to: HTTP requests as given,
// WebSocket frames built field by field (a browser's masked frames, or broken ones), and the
// server's frames read back. It is a test's probe, not a WebSocket implementation: nothing
// here checks what it sends. Every wait is bounded.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "support/bounded_waits.h"
#include "support/tool_runs.h"

namespace toolstest {

struct WebFrame {
    bool fin = true;
    int rsv = 0;  // the three reserved bits, 0 to 7
    int opcode = 1;
    bool masked = true;
    std::string payload;
    // The length the header claims, when it is to differ from the payload's.
    std::optional<std::uint64_t> claimedLength;
};

// Opcodes.
constexpr int Continuation = 0x0;
constexpr int TextFrame = 0x1;
constexpr int BinaryFrame = 0x2;
constexpr int CloseFrame = 0x8;
constexpr int PingFrame = 0x9;

// The bytes of `frame` on the wire.
inline std::string Encoded(const WebFrame& frame) {
    std::string wire;
    wire.push_back(static_cast<char>((frame.fin ? 0x80 : 0) | (frame.rsv << 4) | frame.opcode));
    const std::uint64_t length = frame.claimedLength.value_or(frame.payload.size());
    const int mask = frame.masked ? 0x80 : 0;
    if (length < 126) {
        wire.push_back(static_cast<char>(mask | static_cast<int>(length)));
    } else if (length <= 0xFFFF) {
        wire.push_back(static_cast<char>(mask | 126));
        wire.push_back(static_cast<char>(length >> 8));
        wire.push_back(static_cast<char>(length & 0xFF));
    } else {
        wire.push_back(static_cast<char>(mask | 127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            wire.push_back(static_cast<char>((length >> shift) & 0xFF));
        }
    }
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    if (frame.masked) wire.append(key, sizeof key);
    for (std::size_t i = 0; i < frame.payload.size(); ++i) {
        wire.push_back(frame.masked ? static_cast<char>(frame.payload[i] ^ key[i % 4])
                                    : frame.payload[i]);
    }
    return wire;
}

// Its WaitFor looks in `data`, the bytes not yet taken: WaitForScreen is the door's text.
class WebClient : public BoundedWaits<WebClient> {
  public:
    WebClient() = default;
    ~WebClient() { HangUp(); }
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Connects to `address`, from `source` when given (another loopback address).
    bool Connect(std::uint16_t port, const char* source = nullptr,
                 const char* address = "127.0.0.1") {
        port_ = port;
        address_ = address;
        socket_ = ConnectTcp(port, address, source, receiveBuffer);
        return socket_ >= 0;
    }

    // The Host a browser sends for the page.
    std::string Host() const { return address_ + ":" + std::to_string(port_); }

    // The page's WebSocket request, with `extra` header lines (each ending in CR LF), for
    // `host` (by default the address connected to).
    std::string UpgradeRequest(const std::string& extra = {}, const std::string& path = "/call",
                               const std::string& host = {}) const {
        return "GET " + path + " HTTP/1.1\r\nHost: " + (host.empty() ? Host() : host) +
               "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
               extra + "\r\n";
    }
    std::string PageOrigin() const { return "Origin: http://" + Host() + "\r\n"; }
    // Opens the page's WebSocket as the page does; false when the answer is not 101.
    bool OpenCall(const std::string& extra = {}) {
        SendRaw(UpgradeRequest(PageOrigin() + "Sec-WebSocket-Protocol: mervano\r\n" + extra));
        return Head(std::chrono::seconds(5)).rfind("HTTP/1.1 101", 0) == 0;
    }

    void SendRaw(const std::string& bytes) { SendAll(socket_, bytes); }
    void Send(const WebFrame& frame) { SendRaw(Encoded(frame)); }

    // The response's status line and headers, up to the blank line (taken from `data`).
    std::string Head(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (data.find("\r\n\r\n") == std::string::npos && !closed && Clock::now() < deadline) {
            ReadSome();
        }
        const std::size_t end = data.find("\r\n\r\n");
        if (end == std::string::npos) return {};
        std::string head = data.substr(0, end + 4);
        data.erase(0, end + 4);
        return head;
    }

    // The body that follows `head` (by its content-length), taken from `data`; what came of
    // it when not all of it came within `limit`.
    std::string Body(const std::string& head, std::chrono::milliseconds limit) {
        const std::size_t at = head.find("content-length: ");
        const std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
        const auto deadline = Clock::now() + limit;
        while (data.size() < length && !closed && Clock::now() < deadline) ReadSome();
        std::string body = data.substr(0, length);
        data.erase(0, body.size());
        return body;
    }

    // The server's next frame (servers do not mask), or nothing within `limit`.
    std::optional<WebFrame> NextFrame(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            if (auto frame = TakeFrame()) return frame;
            if (closed || Clock::now() >= deadline) return std::nullopt;
            ReadSome();
        }
    }
    // The payload of the binary frames that come within `limit` until `text` is among them.
    bool WaitForScreen(const std::string& text, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (screen.find(text) == std::string::npos && Clock::now() < deadline) {
            const auto frame = NextFrame(std::chrono::milliseconds(50));
            if (frame && frame->opcode == BinaryFrame) screen += frame->payload;
            if (!frame && closed) break;
        }
        return screen.find(text) != std::string::npos;
    }
    // The status code of the server's close frame within `limit`, answered with a close as a
    // browser answers it: -1 none came (it may just have closed the connection), 0 a close
    // frame without a code.
    int CloseCode(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            const auto frame = NextFrame(std::chrono::milliseconds(50));
            if (!frame) {
                if (closed) return -1;
                continue;
            }
            if (frame->opcode != CloseFrame) continue;
            WebFrame answer;
            answer.opcode = CloseFrame;
            answer.payload = frame->payload.substr(0, 2);
            Send(answer);
            if (frame->payload.size() < 2) return 0;
            return (static_cast<unsigned char>(frame->payload[0]) << 8) |
                   static_cast<unsigned char>(frame->payload[1]);
        }
        return -1;
    }
    void HangUp() {
        if (socket_ >= 0) close(socket_);
        socket_ = -1;
    }
    int Socket() const { return socket_; }

    std::string data;    // read and not yet taken
    std::string screen;  // the door's output, from binary frames
    bool closed = false;
    int receiveBuffer = 0;  // the socket's, when set before Connect

  private:
    friend class BoundedWaits<WebClient>;

    void ReadSome() {
        pollfd fd = {socket_, POLLIN, 0};
        if (poll(&fd, 1, 50) <= 0) return;
        char buffer[16384];
        const ssize_t n = read(socket_, buffer, sizeof buffer);
        if (n <= 0) {
            closed = true;
            return;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }

    std::optional<WebFrame> TakeFrame() {
        if (data.size() < 2) return std::nullopt;
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
        WebFrame frame;
        frame.fin = (byte(0) & 0x80) != 0;
        frame.opcode = byte(0) & 0x0F;
        frame.masked = (byte(1) & 0x80) != 0;
        std::uint64_t length = byte(1) & 0x7F;
        std::size_t at = 2;
        if (length >= 126) {
            const std::size_t bytes = length == 126 ? 2 : 8;
            if (data.size() < at + bytes) return std::nullopt;
            length = 0;
            for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | byte(at + i);
            at += bytes;
        }
        if (data.size() < at + length) return std::nullopt;
        frame.payload = data.substr(at, static_cast<std::size_t>(length));
        data.erase(0, at + static_cast<std::size_t>(length));
        return frame;
    }

    int socket_ = -1;
    std::uint16_t port_ = 0;
    std::string address_;
};

}  // namespace toolstest
