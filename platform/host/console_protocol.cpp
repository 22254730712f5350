#include "platform/host/console_protocol.h"

#include "platform/screen.h"

namespace host {

namespace {

constexpr std::uint8_t HelloTag = 'H';
constexpr std::uint8_t ScreenTag = 'S';
constexpr std::uint8_t ByeTag = 'B';

void Put(std::uint8_t* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t Get(const std::uint8_t* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return value;
}

}  // namespace

void ConsoleScreen::Take(const LocalScreen& screen) {
    bytes[0] = ScreenTag;
    bytes[1] = static_cast<std::uint8_t>(screen.cursorRow);
    bytes[2] = static_cast<std::uint8_t>(screen.cursorColumn);
    std::uint8_t* cell = bytes.data() + 3;
    for (int r = 0; r < LocalScreen::Rows; ++r) {
        for (int c = 0; c < LocalScreen::Columns; ++c) {
            *cell++ = screen.CharAt(r, c);
            *cell++ = screen.AttrAt(r, c);
        }
    }
}

bool ConsoleScreen::Give(std::span<const std::uint8_t> message, LocalScreen& screen) {
    if (message.size() != Size || message[0] != ScreenTag) return false;
    if (screen.VideoMode() != 3) screen.SetVideoMode(3);
    for (std::size_t i = 0; i < CellBytes; ++i)
        screen.Write(0xB800, static_cast<std::uint16_t>(i), message[3 + i]);
    // A cursor off the screen is shown nowhere.
    screen.cursorRow = message[1];
    screen.cursorColumn = message[2];
    return true;
}

std::vector<std::uint8_t> EncodeHello(const ConsoleHello& hello) {
    std::vector<std::uint8_t> m(16);
    m[0] = HelloTag;
    m[1] = ConsoleProtocolVersion;
    Put(&m[2], hello.node, 2);
    Put(&m[4], static_cast<std::uint32_t>(hello.pid), 4);
    Put(&m[8], static_cast<std::uint64_t>(hello.startedAt), 8);
    const auto text = [&m](const std::string& value, std::size_t limit) {
        const std::size_t size = std::min(value.size(), limit);
        m.push_back(static_cast<std::uint8_t>(size));
        m.push_back(static_cast<std::uint8_t>(size >> 8));
        m.insert(m.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(size));
    };
    text(hello.directory, ConsoleDirectoryLimit);
    text(hello.gateway, ConsoleLabelLimit);
    text(hello.board, ConsoleLabelLimit);
    return m;
}

std::optional<ConsoleHello> DecodeHello(std::span<const std::uint8_t> message) {
    if (message.size() < 16 || message.size() > ConsoleHelloMostSize || message[0] != HelloTag ||
        message[1] != ConsoleProtocolVersion)
        return std::nullopt;
    ConsoleHello hello;
    hello.node = static_cast<unsigned>(Get(&message[2], 2));
    hello.pid = static_cast<pid_t>(Get(&message[4], 4));
    hello.startedAt = static_cast<std::int64_t>(Get(&message[8], 8));
    std::size_t at = 16;
    const auto text = [&](std::string& value, std::size_t limit) {
        if (message.size() - at < 2) return false;
        const auto size = static_cast<std::size_t>(Get(&message[at], 2));
        at += 2;
        if (size > limit || message.size() - at < size) return false;
        value.assign(message.begin() + static_cast<std::ptrdiff_t>(at),
                     message.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
        return true;
    };
    if (!text(hello.directory, ConsoleDirectoryLimit) || !text(hello.gateway, ConsoleLabelLimit) ||
        !text(hello.board, ConsoleLabelLimit) || at != message.size())
        return std::nullopt;
    return hello;
}

std::array<std::uint8_t, 2> EncodeBye(ConsoleBye reason) {
    return {ByeTag, static_cast<std::uint8_t>(reason)};
}

std::optional<ConsoleBye> DecodeBye(std::span<const std::uint8_t> message) {
    if (message.size() != 2 || message[0] != ByeTag) return std::nullopt;
    return static_cast<ConsoleBye>(message[1]);
}

}  // namespace host
