#include "tools/gateway/core/pc_colours.h"

#include <algorithm>

namespace tools {

namespace {

constexpr std::string_view PcDefaults = ";37;40";

bool IsFinal(char c) {
    return c >= 0x40 && c <= 0x7E;
}

// Parameter and intermediate bytes of a control sequence.
bool IsInner(char c) {
    return c >= 0x20 && c <= 0x3F;
}

// Where the last parameter that resets everything ends in an SGR's parameters, or npos. The
// colour arguments of 38, 48 and 58 (5;n, 2;r;g;b) are values, not resets, and a parameter
// with sub-parameters (38:5:0) is one value.
std::size_t LastResetEnd(std::string_view params) {
    std::size_t end = std::string_view::npos;
    bool colourKind = false;  // this field says how many colour arguments follow
    int arguments = 0;        // colour arguments still to pass over
    for (std::size_t at = 0;;) {
        const std::size_t semicolon = params.find(';', at);
        const std::size_t fieldEnd =
            semicolon == std::string_view::npos ? params.size() : semicolon;
        const std::string_view field = params.substr(at, fieldEnd - at);
        if (colourKind) {
            colourKind = false;
            arguments = field == "5" ? 1 : field == "2" ? 3 : 0;
        } else if (arguments > 0) {
            --arguments;
        } else if (field.find(':') == std::string_view::npos) {
            const std::size_t digits = field.find_first_not_of('0');
            if (digits == std::string_view::npos) {
                end = fieldEnd;
            } else {
                const std::string_view value = field.substr(digits);
                colourKind = value == "38" || value == "48" || value == "58";
            }
        }
        if (semicolon == std::string_view::npos) break;
        at = semicolon + 1;
    }
    return end;
}

}  // namespace

void PcColours::Feed(std::string_view bytes, std::string& out) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (state_ == State::Text) {
            // Text goes as it is, up to the next escape.
            const std::size_t escape = bytes.find('\x1b', i);
            out.append(bytes.substr(i, escape - i));
            if (escape == std::string_view::npos) break;
            state_ = State::Escape;
            i = escape;
            continue;
        }
        const char c = bytes[i];
        switch (state_) {
            case State::Text:
                break;
            case State::Escape:
                if (c == '[') {
                    state_ = State::Csi;
                    params_.clear();
                } else if (c == '\x1b') {
                    out.push_back('\x1b');
                } else {
                    out.push_back('\x1b');
                    out.push_back(c);
                    state_ = State::Text;
                }
                break;
            case State::Csi:
                if (IsInner(c) && params_.size() < HoldLimit) {
                    // The parameters so far, at once, as far as they may be held.
                    std::size_t end = i;
                    const std::size_t most = std::min(bytes.size(), i + HoldLimit - params_.size());
                    while (end < most && IsInner(bytes[end])) ++end;
                    params_.append(bytes.substr(i, end - i));
                    i = end - 1;
                } else if (IsInner(c)) {
                    // Longer than any SGR the door sends: not held further.
                    out.append("\x1b[").append(params_).push_back(c);
                    state_ = State::LongCsi;
                } else if (IsFinal(c)) {
                    EndCsi(c, out);
                    state_ = State::Text;
                } else {
                    // A control byte cuts the sequence short; it is passed on as it came.
                    out.append("\x1b[").append(params_);
                    state_ = State::Text;
                    if (c == '\x1b') {
                        state_ = State::Escape;
                    } else {
                        out.push_back(c);
                    }
                }
                break;
            case State::LongCsi:
                if (c == '\x1b') {
                    state_ = State::Escape;
                } else {
                    out.push_back(c);
                    if (!IsInner(c)) state_ = State::Text;
                }
                break;
        }
    }
}

void PcColours::EndCsi(char final, std::string& out) {
    out.append("\x1b[");
    // An SGR has parameters of digits, ';' and ':' alone; anything else is another sequence.
    const bool sgr = final == 'm' && params_.find_first_not_of("0123456789;:") == std::string::npos;
    const std::size_t resetEnd = sgr ? LastResetEnd(params_) : std::string::npos;
    if (resetEnd == std::string::npos) {
        out.append(params_);
    } else {
        const std::string_view params = params_;
        out.append(params.substr(0, resetEnd));
        // An empty parameter is a reset too; it is written as 0 so that a ';' leads nothing.
        if (resetEnd == 0 || params[resetEnd - 1] == ';') out.push_back('0');
        out.append(PcDefaults);
        out.append(params.substr(resetEnd));
    }
    out.push_back(final);
}

}  // namespace tools
