#include "tools/gateway/core/name_prompt.h"

namespace tools {

namespace {
constexpr char Esc = '\x1b';
constexpr char Backspace = '\x08';
constexpr char Delete = '\x7f';
constexpr char Enter = '\r';

bool IsNameCharacter(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c >= 0x80;
}
}  // namespace

NamePrompt::Outcome NamePrompt::Feed(std::string_view keys, std::string& echo, std::size_t& taken) {
    taken = 0;
    while (taken < keys.size()) {
        const char c = keys[taken++];
        const auto byte = static_cast<unsigned char>(c);
        // ESC [ ... final, ESC O and one byte, or ESC and one byte: a cursor or function
        // key, which a name has no use for.
        if (escape_ == Escape::Started) {
            escape_ = c == '[' ? Escape::Sequence : c == 'O' ? Escape::OneMore : Escape::None;
            continue;
        }
        if (escape_ == Escape::OneMore) {
            escape_ = Escape::None;
            continue;
        }
        if (escape_ == Escape::Sequence) {
            if (byte >= 0x40 && byte <= 0x7E) escape_ = Escape::None;
            continue;
        }
        if (c == Esc) {
            escape_ = Escape::Started;
        } else if (c == Backspace || c == Delete) {
            if (!name_.empty()) {
                name_.pop_back();
                echo += "\b \b";
            }
        } else if (c == Enter) {
            while (!name_.empty() && name_.back() == ' ') name_.pop_back();
            echo += "\r\n";
            return name_.empty() ? Outcome::EmptyLine : Outcome::Done;
        } else if (IsNameCharacter(byte) && name_.size() < NameLimit &&
                   !(c == ' ' && name_.empty())) {
            name_.push_back(c);
            echo.push_back(c);
        }
    }
    return Outcome::Typing;
}

std::string NamePrompt::Clean(std::string_view given) {
    NamePrompt prompt;
    std::string echo;
    std::size_t taken = 0;
    // An Enter within the name ends it there, as it would at the prompt; so does the end of
    // what was given, even inside an escape sequence.
    prompt.Feed(given, echo, taken);
    prompt.escape_ = Escape::None;
    prompt.Feed("\r", echo, taken);
    return prompt.name_;
}

}  // namespace tools
