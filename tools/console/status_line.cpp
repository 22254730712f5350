#include "tools/console/status_line.h"

#include <charconv>
#include <string_view>

#include "base/cp437.h"
#include "platform/screen.h"

namespace tools {

namespace {

constexpr int RuleLength = 78;
constexpr std::uint8_t RuleChar = 0xCD;
constexpr std::string_view NameLabel = " NAME: ";
constexpr std::string_view PortLabel = "  PORT: ";
constexpr std::string_view TimeLabel = "  TIME LEFT: ";

bool IsRule(const LocalScreen& screen, int row) {
    for (int c = 0; c < RuleLength; ++c)
        if (screen.CharAt(row, c) != RuleChar) return false;
    return true;
}

}  // namespace

std::optional<StatusLine> ReadStatusBar(const LocalScreen& screen) {
    if (!IsRule(screen, 22) || !IsRule(screen, 24)) return std::nullopt;
    std::string text;
    for (int c = 0; c < LocalScreen::Columns; ++c)
        text.push_back(static_cast<char>(screen.CharAt(23, c)));
    const std::string_view line = text;
    if (!line.starts_with(NameLabel)) return std::nullopt;
    // The name may hold anything, a port label included: the last one ends it.
    const std::size_t time = line.rfind(TimeLabel);
    const std::size_t port = line.rfind(PortLabel, time);
    if (port == std::string_view::npos || port < NameLabel.size() || time == std::string_view::npos)
        return std::nullopt;
    StatusLine status;
    for (const char c : line.substr(NameLabel.size(), port - NameLabel.size()))
        base::AppendCp437AsUtf8(status.caller, static_cast<std::uint8_t>(c));
    const std::string_view minutes = line.substr(time + TimeLabel.size());
    long value = 0;
    const auto [end, error] =
        std::from_chars(minutes.data(), minutes.data() + minutes.size(), value);
    if (error == std::errc() && end != minutes.data()) status.minutesLeft = value;
    return status;
}

}  // namespace tools
