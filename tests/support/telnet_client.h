// A telnet client as a person's terminal program is one: it encodes what is typed, decodes
// what arrives, answers the server's negotiation (naming its terminal when asked, reporting
// its window size) and notes what the server offered. Every wait is bounded.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
// libtelnet.h uses size_t without declaring it.
#include <libtelnet.h>

#include <string>
#include <utility>
#include <vector>

#include "support/bounded_waits.h"
#include "support/tool_runs.h"

namespace toolstest {

class TelnetClient : public BoundedWaits<TelnetClient> {
  public:
    // `terminalType` empty: the client refuses to name its terminal. `columns` 0: it refuses
    // to report its window size.
    explicit TelnetClient(std::string terminalType = {}, int columns = 0, int rows = 0)
        : terminalType_(std::move(terminalType)), columns_(columns), rows_(rows) {
        options_ = {
            {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
            {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
            {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
            {TELNET_TELOPT_TTYPE,
             static_cast<unsigned char>(terminalType_.empty() ? TELNET_WONT : TELNET_WILL),
             TELNET_DONT},
            {TELNET_TELOPT_NAWS,
             static_cast<unsigned char>(columns_ == 0 ? TELNET_WONT : TELNET_WILL), TELNET_DONT},
            {-1, 0, 0},
        };
        telnet_ = telnet_init(options_.data(), &TelnetClient::OnEvent, 0, this);
    }
    ~TelnetClient() {
        telnet_free(telnet_);
        if (socket_ >= 0) close(socket_);
    }
    TelnetClient(const TelnetClient&) = delete;
    TelnetClient& operator=(const TelnetClient&) = delete;

    // What the client puts on the wire for `typed`, with 0xFF escaped.
    std::string Encode(const std::string& typed) {
        telnet_send(telnet_, typed.data(), typed.size());
        return std::exchange(wire_, {});
    }
    void Decode(const std::string& bytes) { telnet_recv(telnet_, bytes.data(), bytes.size()); }
    // Answers the client owes after Decode (negotiation, terminal type, window size).
    std::string TakeAnswers() { return std::exchange(wire_, {}); }

    // Connects from `source` when given (another loopback address, say).
    bool Connect(std::uint16_t port, const char* address = "127.0.0.1",
                 const char* source = nullptr) {
        socket_ = ConnectTcp(port, address, source, receiveBuffer);
        return socket_ >= 0;
    }
    // Uses a connected socket made elsewhere (a socket pair, say).
    void Adopt(int socket) { socket_ = socket; }
    int Socket() const { return socket_; }

    void Type(const std::string& typed) { SendRaw(Encode(typed)); }
    void SendRaw(const std::string& bytes) { SendAll(socket_, bytes); }
    void HangUp() {
        if (socket_ >= 0) close(socket_);
        socket_ = -1;
    }

    std::string data;
    std::vector<std::pair<telnet_event_type_t, unsigned char>> negotiation;
    bool closed = false;
    // false: a client that speaks no telnet (netcat) and never answers negotiation.
    bool answers = true;
    // A fixed receive buffer for Connect (0: the system's, which grows as it likes).
    int receiveBuffer = 0;

  private:
    friend class BoundedWaits<TelnetClient>;

    void ReadSome() {
        pollfd fd = {socket_, POLLIN, 0};
        if (poll(&fd, 1, 50) <= 0) return;
        char buffer[4096];
        const ssize_t n = read(socket_, buffer, sizeof buffer);
        if (n <= 0) {
            closed = true;
            return;
        }
        Decode(std::string(buffer, static_cast<std::size_t>(n)));
        const std::string owed = TakeAnswers();
        if (answers) SendRaw(owed);
    }

    static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self) {
        auto* client = static_cast<TelnetClient*>(self);
        switch (event->type) {
            case TELNET_EV_DATA:
                client->data.append(event->data.buffer, event->data.size);
                break;
            case TELNET_EV_SEND:
                client->wire_.append(event->data.buffer, event->data.size);
                break;
            case TELNET_EV_WILL:
                client->negotiation.emplace_back(event->type, event->neg.telopt);
                break;
            case TELNET_EV_DO:
                client->negotiation.emplace_back(event->type, event->neg.telopt);
                if (event->neg.telopt == TELNET_TELOPT_NAWS) client->SendWindowSize(telnet);
                break;
            case TELNET_EV_TTYPE:
                if (event->ttype.cmd == TELNET_TTYPE_SEND) {
                    telnet_ttype_is(telnet, client->terminalType_.c_str());
                }
                break;
            default:
                break;
        }
    }

    void SendWindowSize(telnet_t* telnet) const {
        const char size[4] = {static_cast<char>(columns_ >> 8), static_cast<char>(columns_ & 0xFF),
                              static_cast<char>(rows_ >> 8), static_cast<char>(rows_ & 0xFF)};
        telnet_subnegotiation(telnet, TELNET_TELOPT_NAWS, size, sizeof size);
    }

    std::string terminalType_;
    int columns_;
    int rows_;
    std::vector<telnet_telopt_t> options_;
    telnet_t* telnet_;
    std::string wire_;
    int socket_ = -1;
};

}  // namespace toolstest
