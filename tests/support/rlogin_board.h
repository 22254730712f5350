// A board's rlogin connection to a door server, as a board's rlogin client makes it: it
// opens with the handshake, keeps the urgent bytes the server sends apart from the stream,
// answers the window size request when asked to, and reads the rest as the caller's screen.
// Every wait is bounded.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/bounded_waits.h"
#include "support/tool_runs.h"

namespace toolstest {

class RloginBoard : public BoundedWaits<RloginBoard> {
  public:
    RloginBoard() = default;
    ~RloginBoard() { HangUp(); }
    RloginBoard(const RloginBoard&) = delete;
    RloginBoard& operator=(const RloginBoard&) = delete;

    bool Connect(std::uint16_t port, const char* address = "127.0.0.1",
                 const char* source = nullptr) {
        socket_ = ConnectTcp(port, address, source, receiveBuffer);
        return socket_ >= 0;
    }
    // Through a Unix socket (a tunnel's local end, say).
    bool Connect(const std::filesystem::path& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.string().size() >= sizeof address.sun_path) return false;
        std::strcpy(address.sun_path, path.c_str());
        socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket_ >= 0 &&
            connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            return true;
        }
        HangUp();
        return false;
    }
    int Socket() const { return socket_; }

    // The four strings, each ended by a NUL, the first empty.
    void Handshake(const std::string& clientUser, const std::string& serverUser,
                   const std::string& terminal) {
        Send(std::string(1, '\0') + clientUser + '\0' + serverUser + '\0' + terminal + '\0');
    }
    // The window size control, as a client sends it once asked.
    static std::string WindowSize(int rows, int columns) {
        std::string control = "\xFF\xFFss";
        for (const int n : {rows, columns, 0, 0}) {
            control.push_back(static_cast<char>(n >> 8));
            control.push_back(static_cast<char>(n & 0xFF));
        }
        return control;
    }
    void Send(const std::string& bytes) { SendAll(socket_, bytes); }

    void HangUp() {
        if (socket_ >= 0) close(socket_);
        socket_ = -1;
    }

    // Sent back for each cursor position request, as the board's caller's terminal answers it
    // through the board; empty: nobody answers.
    std::string answerToCursor;
    std::string data;     // the stream, the handshake's answer included
    std::string urgent;   // the urgent bytes, in the order they came
    bool closed = false;  // the server closed, or reset, the connection
    int receiveBuffer = 0;

  private:
    friend class BoundedWaits<RloginBoard>;

    void ReadSome() {
        pollfd fd = {socket_, POLLIN | POLLPRI, 0};
        if (socket_ < 0 || poll(&fd, 1, 50) <= 0) return;
        if ((fd.revents & POLLPRI) != 0) {
            char byte = 0;
            if (recv(socket_, &byte, 1, MSG_OOB) == 1) urgent.push_back(byte);
        }
        if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
        char buffer[4096];
        const ssize_t n = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            closed = true;
            return;
        }
        if (n <= 0) return;
        data.append(buffer, static_cast<std::size_t>(n));
        if (answerToCursor.empty()) return;
        static constexpr std::string_view Request = "\x1b[6n";
        for (std::size_t at = data.find(Request, scanned_); at != std::string::npos;
             at = data.find(Request, at + Request.size())) {
            Send(answerToCursor);
        }
        // A request split across reads is found once it is whole.
        scanned_ = data.size() < Request.size() ? 0 : data.size() - Request.size() + 1;
    }

    int socket_ = -1;
    std::size_t scanned_ = 0;
};

}  // namespace toolstest
