// What a door and a console say to each other over the console socket (SOCK_SEQPACKET:
// one message a packet, whole or not at all). Numbers are little-endian; a text is its
// length (u16) and its bytes.
//
// Door to console:
//   Hello  'H' version node:u16 pid:u32 startedAt:i64 directory gateway board
//                                                        once, first; startedAt in Unix seconds
//   Screen 'S' cursorRow cursorColumn, then 80x25 cells of character and attribute
//   Bye    'B' reason                                    before the door lets the console go
// Console to door:
//   Keys   'K' bytes                                     as the sysop's terminal sent them
//   HangUp 'U'                                           the sysop hangs the caller up
// Anything else, or anything malformed, is ignored by either side.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class LocalScreen;

namespace host {

constexpr std::uint8_t ConsoleProtocolVersion = 2;

// Who a door is, as it tells its consoles.
struct ConsoleHello {
    unsigned node = 0;
    pid_t pid = 0;
    std::int64_t startedAt = 0;
    std::string directory;  // the door directory its files come from
    std::string gateway;    // which gateway started it (MERVANO_GATEWAY); empty under a board
    std::string board;      // the board that linked the caller in (MERVANO_BOARD), if any
};

// The longest texts a hello carries: a canonical path, and a label each; longer ones are cut.
constexpr std::size_t ConsoleDirectoryLimit = 4095;
constexpr std::size_t ConsoleLabelLimit = 255;
constexpr std::size_t ConsoleHelloMostSize =
    16 + 3 * 2 + ConsoleDirectoryLimit + 2 * ConsoleLabelLimit;

enum class ConsoleBye : std::uint8_t {
    DoorEnded = 1,
    TooSlow = 2,     // the console did not take the screen for too long
    TooMany = 3,     // every console place is taken
    NotAllowed = 4,  // another user's process
};

// A screen message, big enough for the whole text screen.
struct ConsoleScreen {
    static constexpr std::size_t CellBytes = 80 * 25 * 2;
    static constexpr std::size_t Size = 3 + CellBytes;
    std::array<std::uint8_t, Size> bytes{};

    // The screen as it is shown (the active video segment) and its cursor.
    void Take(const LocalScreen& screen);
    // Writes the message back into `screen` (colour segment, mode 3); false when it is
    // not a screen message.
    static bool Give(std::span<const std::uint8_t> message, LocalScreen& screen);
};

// The most a message from a door holds: a console's buffer for one.
constexpr std::size_t ConsoleMessageMostSize = std::max(ConsoleScreen::Size, ConsoleHelloMostSize);

std::vector<std::uint8_t> EncodeHello(const ConsoleHello& hello);
std::optional<ConsoleHello> DecodeHello(std::span<const std::uint8_t> message);

std::array<std::uint8_t, 2> EncodeBye(ConsoleBye reason);
std::optional<ConsoleBye> DecodeBye(std::span<const std::uint8_t> message);

// The most key bytes one message carries; the rest of a longer one is not read.
constexpr std::size_t ConsoleKeysLimit = 256;
constexpr std::uint8_t ConsoleKeysTag = 'K';
// A hang-up is the tag alone.
constexpr std::uint8_t ConsoleHangUpTag = 'U';

}  // namespace host
