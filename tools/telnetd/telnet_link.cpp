#include "tools/telnetd/telnet_link.h"

#include <stdexcept>

namespace tools {
namespace {

// What we offer and what we accept from the client; libtelnet answers the rest with refusals.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetLink::TelnetLink() : telnet_(telnet_init(kOptions, &TelnetLink::OnEvent, 0, this)) {
    if (telnet_ == nullptr) throw std::runtime_error("libtelnet: out of memory");
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
}

TelnetLink::~TelnetLink() {
    telnet_free(telnet_);
}

void TelnetLink::FromClient(std::string_view bytes) {
    telnet_recv(telnet_, bytes.data(), bytes.size());
}

void TelnetLink::FromDoor(std::string_view bytes) {
    telnet_send(telnet_, bytes.data(), bytes.size());
}

void TelnetLink::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    auto* link = static_cast<TelnetLink*>(self);
    switch (event->type) {
        case TELNET_EV_DATA:
            link->TakeData({event->data.buffer, event->data.size});
            break;
        case TELNET_EV_SEND:
            link->toClient_.append(event->data.buffer, event->data.size);
            break;
        case TELNET_EV_ERROR:
            link->failed_ = true;
            break;
        default:
            break;
    }
}

// Enter arrives as CR LF or CR NUL, in pieces as the network splits it; the door wants CR.
void TelnetLink::TakeData(std::string_view data) {
    for (const char c : data) {
        if (afterCr_ && (c == '\n' || c == '\0')) {
            afterCr_ = false;
            continue;
        }
        afterCr_ = c == '\r';
        toDoor_.push_back(c);
    }
}

}  // namespace tools
