#include "tools/gateway/rlogin/handshake.h"

#include "tools/common/telnet/filter.h"

namespace tools {

namespace {

// A speed of more digits than this is no line's.
constexpr std::size_t SpeedDigits = 7;

bool IsTagCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable ASCII, but not what would break a tag list, a log field or the brackets.
    return byte > 0x20 && byte < 0x7F && c != '[' && c != ']' && c != ',' && c != '"' && c != '\\';
}

// "ansi/38400", "xterm", "vt100/": the type before the last slash, the digits after it.
void SplitTerminal(std::string_view field, RloginLogin& login) {
    const std::size_t slash = field.rfind('/');
    login.terminal = KeptTerminalType(field.substr(0, slash), TelnetFilter::TypeLimit);
    if (slash == std::string_view::npos) return;
    const std::string_view speed = field.substr(slash + 1);
    if (speed.empty() || speed.size() > SpeedDigits ||
        speed.find_first_not_of("0123456789") != std::string_view::npos) {
        return;
    }
    login.speed = std::stol(std::string(speed));
}

}  // namespace

RloginHandshake::State RloginHandshake::Feed(std::string_view bytes, std::size_t& taken) {
    taken = 0;
    while (state_ == State::Reading && taken < bytes.size()) {
        const char c = bytes[taken++];
        if (field_ == Field::Opening) {
            if (c != '\0') {
                fault_ = "the handshake does not start with a NUL";
                state_ = State::Failed;
            }
            field_ = Field::ClientUser;
            continue;
        }
        if (c == '\0') {
            length_ = 0;
            if (field_ == Field::Terminal) {
                state_ = State::Done;
            } else {
                field_ = field_ == Field::ClientUser ? Field::ServerUser : Field::Terminal;
            }
            continue;
        }
        const std::size_t limit = field_ == Field::Terminal ? TerminalLimit : UserLimit;
        if (++length_ > limit) {
            fault_ = std::string(field_ == Field::ClientUser   ? "the client user name"
                                 : field_ == Field::ServerUser ? "the server user name"
                                                               : "the terminal type") +
                     " is longer than " + std::to_string(limit) + " bytes";
            state_ = State::Failed;
            continue;
        }
        if (field_ == Field::ServerUser) serverUser_.push_back(c);
        if (field_ == Field::Terminal) terminal_.push_back(c);
    }
    return state_;
}

RloginLogin RloginHandshake::Login() const {
    RloginLogin login;
    login.name = serverUser_;
    const std::size_t close = serverUser_.find(']');
    if (serverUser_.starts_with('[') && close != std::string::npos && close > 1 &&
        close <= TagLimit + 1) {
        const std::string tag = serverUser_.substr(1, close - 1);
        bool clean = true;
        for (const char c : tag) clean = clean && IsTagCharacter(c);
        if (clean) {
            login.board = tag;
            login.name = serverUser_.substr(close + 1);
        }
    }
    SplitTerminal(terminal_, login);
    return login;
}

}  // namespace tools
