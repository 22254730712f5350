#include "tools/common/telnet/filter.h"

#include <cctype>
#include <stdexcept>

namespace tools {

namespace {

// What we offer and what we accept from the peer; libtelnet refuses the rest.
const telnet_telopt_t Options[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},  // the door echoes
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},     // character at a time
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},  // 8-bit both ways
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},   // its terminal's name
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},    // its window's size
    {-1, 0, 0},
};

// Window sizes past this are taken for noise.
constexpr int MaxWindowSide = 1000;

bool IsTypeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '+' ||
           c == '/' || c == '-';
}

}  // namespace

std::string KeptTerminalType(std::string_view name, std::size_t limit) {
    std::string type;
    for (const char c : name) {
        if (type.size() >= limit) break;
        if (IsTypeCharacter(c)) type.push_back(c);
    }
    return type;
}

bool PlausibleWindowSize(int columns, int rows) {
    return columns >= 0 && rows >= 0 && columns <= MaxWindowSide && rows <= MaxWindowSide;
}

TelnetFilter::TelnetFilter(const TelnetSettings& settings)
    : settings_(settings), telnet_(telnet_init(Options, &TelnetFilter::OnEvent, 0, this)) {
    if (telnet_ == nullptr) throw std::runtime_error("libtelnet: out of memory");
    if (settings_.offerOptions) {
        telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
        telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
        telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
        telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    }
    if (settings_.askTerminal) {
        telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
        telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
    }
}

TelnetFilter::~TelnetFilter() {
    telnet_free(telnet_);
}

void TelnetFilter::FromPeer(std::string_view wire) {
    guarded_.clear();
    guard_.Feed(wire, guarded_);
    telnet_recv(telnet_, guarded_.data(), guarded_.size());
}

void TelnetFilter::FromDoor(std::string_view data) {
    telnet_send(telnet_, data.data(), data.size());
}

void TelnetFilter::OnEvent(telnet_t* telnet, telnet_event_t* event, void* self) {
    auto* filter = static_cast<TelnetFilter*>(self);
    switch (event->type) {
        case TELNET_EV_DATA:
            filter->TakeData({event->data.buffer, event->data.size});
            break;
        case TELNET_EV_SEND:
            filter->toPeer_.Append({event->data.buffer, event->data.size});
            break;
        case TELNET_EV_WILL:
            // It agrees to name its terminal: ask for the name.
            if (event->neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(telnet);
            break;
        case TELNET_EV_TTYPE:
            if (event->ttype.cmd == TELNET_TTYPE_IS) filter->TakeTerminalType(event->ttype.name);
            break;
        case TELNET_EV_SUBNEGOTIATION:
            if (event->sub.telopt == TELNET_TELOPT_NAWS) {
                filter->TakeWindowSize({event->sub.buffer, event->sub.size});
            }
            break;
        case TELNET_EV_ERROR:
            filter->failed_ = true;
            break;
        default:
            break;
    }
}

void TelnetFilter::TakeData(std::string_view data) {
    for (char c : data) {
        if (afterCr_ && (c == '\n' || c == '\0')) {
            afterCr_ = false;
            continue;
        }
        afterCr_ = c == '\r';
        if (c == '\n' && settings_.bareLfIsEnter) c = '\r';
        toDoor_.Push(c);
    }
}

void TelnetFilter::TakeTerminalType(const char* name) {
    // Only the first answer counts: a client may cycle through further names when asked
    // again, and we never ask again.
    if (terminal_.typeAnswered || name == nullptr) return;
    terminal_.typeAnswered = true;
    terminal_.type = KeptTerminalType(name, TypeLimit);
}

void TelnetFilter::TakeWindowSize(std::string_view body) {
    if (body.size() != 4) return;
    const auto byte = [&](std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(body[i]));
    };
    const int columns = byte(0) << 8 | byte(1);
    const int rows = byte(2) << 8 | byte(3);
    if (!PlausibleWindowSize(columns, rows)) return;
    terminal_.columns = columns;
    terminal_.rows = rows;
}

}  // namespace tools
