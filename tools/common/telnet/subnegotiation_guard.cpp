#include "tools/common/telnet/subnegotiation_guard.h"

namespace tools {

namespace {
constexpr char Iac = '\xFF';
constexpr char Sb = '\xFA';
constexpr char Se = '\xF0';
constexpr char Will = '\xFB';
constexpr char Dont = '\xFE';

bool IsNegotiation(char c) {
    return static_cast<unsigned char>(c) >= static_cast<unsigned char>(Will) &&
           static_cast<unsigned char>(c) <= static_cast<unsigned char>(Dont);
}
}  // namespace

// The byte after an IAC outside a subnegotiation. The IAC is held back until this byte says
// whether a subnegotiation begins (it may have come in an earlier piece).
void SubnegotiationGuard::AfterIac(char c, std::string& out) {
    if (c == Sb) {
        held_.assign({Iac, Sb});
        state_ = State::SbOption;
        return;
    }
    out.push_back(Iac);
    out.push_back(c);
    state_ = IsNegotiation(c) ? State::Option : State::Data;
}

void SubnegotiationGuard::HoldBody(std::string_view bytes) {
    ++bodySize_;
    if (bodySize_ > BodyLimit) {
        tooLong_ = true;
        held_.clear();
    }
    if (!tooLong_) held_.append(bytes);
}

void SubnegotiationGuard::EndSubnegotiation(std::string& out) {
    if (!tooLong_) out += held_;
    held_.clear();
    bodySize_ = 0;
    tooLong_ = false;
}

void SubnegotiationGuard::Feed(std::string_view wire, std::string& out) {
    for (const char c : wire) {
        switch (state_) {
            case State::Data:
                if (c == Iac) {
                    state_ = State::Command;
                } else {
                    out.push_back(c);
                }
                break;
            case State::Command:
                AfterIac(c, out);
                break;
            case State::Option:
                out.push_back(c);
                state_ = State::Data;
                break;
            case State::SbOption:
                held_.push_back(c);
                state_ = State::SbBody;
                break;
            case State::SbBody:
                if (c == Iac) {
                    state_ = State::SbCommand;
                } else {
                    HoldBody(std::string_view(&c, 1));
                }
                break;
            case State::SbCommand:
                if (c == Iac) {
                    HoldBody({"\xFF\xFF", 2});  // an escaped 0xFF in the body
                    state_ = State::SbBody;
                } else if (c == Se) {
                    if (!tooLong_) held_.append({Iac, Se});
                    EndSubnegotiation(out);
                    state_ = State::Data;
                } else {
                    // Any other command ends the subnegotiation unfinished (libtelnet then
                    // takes what it holds) and counts as a command of its own.
                    EndSubnegotiation(out);
                    AfterIac(c, out);
                }
                break;
        }
    }
}

}  // namespace tools
