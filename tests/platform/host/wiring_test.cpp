// What the host machine makes of what stands on standard input/output.
#include "platform/host/wiring.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "platform/hw/uart.h"
#include "platform/hw/uart_preset.h"

namespace {

using host::StreamKind;

constexpr StreamKind T = StreamKind::Terminal, S = StreamKind::SerialDevice, P = StreamKind::Pipe,
                     K = StreamKind::Socket, F = StreamKind::File, O = StreamKind::Other;

TEST(HostWiring, WhatStandsOnStandardInputOutputDecidesTheMachine) {
    const struct Case {
        const char* what;
        host::StdioFound found;
        bool painted, terminalKeys, serialDevice, deviceLines;
    } cases[] = {
        {"the sysop's terminal", {T, T, true, false}, true, true, false, false},
        {"pipes", {P, P, false, false}, false, false, false, false},
        {"a telnet socket", {K, K, true, false}, false, false, false, false},
        {"keys from a terminal, output to a pipe", {T, P, false, false}, false, true, false, false},
        {"keys from a file, output to a terminal",
         {F, T, false, false},
         false,
         false,
         false,
         false},
        {"nothing on either side", {O, O, false, false}, false, false, false, false},
        {"a modem on a serial device", {S, S, true, false}, true, true, true, true},
        {"two serial devices", {S, S, false, false}, true, true, false, false},
        {"a serial device in, a pipe out", {S, P, false, false}, false, true, false, false},
        {"a pipe in, a serial device out", {P, S, false, false}, false, false, false, false},
        {"a pseudo-terminal with scripted modem lines",
         {T, T, true, true},
         true,
         true,
         true,
         false},
    };
    for (const Case& c : cases) {
        const host::StdioWiring w = host::DecideWiring(c.found);
        EXPECT_EQ(w.paintedScreen, c.painted) << c.what;
        EXPECT_EQ(w.terminalKeys, c.terminalKeys) << c.what;
        EXPECT_EQ(w.serialDevice, c.serialDevice) << c.what;
        EXPECT_EQ(w.deviceModemLines, c.deviceLines) << c.what;
    }
}

TEST(HostWiring, DescriptorsAreToldApart) {
    int pipeFds[2], sockets[2], master = -1, slave = -1;
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const int null = open("/dev/null", O_RDWR);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(host::KindOf(slave), StreamKind::Terminal) << "a pseudo-terminal has no modem";
    EXPECT_EQ(host::KindOf(pipeFds[0]), StreamKind::Pipe);
    EXPECT_EQ(host::KindOf(sockets[0]), StreamKind::Socket);
    EXPECT_EQ(host::KindOf(fileno(file)), StreamKind::File);
    EXPECT_EQ(host::KindOf(null), StreamKind::Other);
    EXPECT_EQ(host::KindOf(-1), StreamKind::Other);

    const host::StdioFound found = host::LookAtStdio(slave, slave, false);
    EXPECT_TRUE(found.sameDevice);
    EXPECT_FALSE(host::LookAtStdio(sockets[0], sockets[1], false).sameDevice);
    std::fclose(file);
    for (int fd : {pipeFds[0], pipeFds[1], sockets[0], sockets[1], master, slave, null}) close(fd);
}

TEST(UartPreset, TheBoardsSpeedFrameAndModemOutputs) {
    const struct {
        UartPreset preset;
        std::uint16_t divisor;
        std::uint8_t mcr;
    } cases[] = {
        {{2400, true, true}, 48, uart::McrDtr | uart::McrRts},
        {{115200, true, false}, 1, uart::McrDtr},
        {{9600, false, true}, 12, uart::McrRts},
        {{0, false, false}, 12, 0},      // a speed the device did not tell
        {{31250, false, false}, 12, 0},  // no divisor gives it
    };
    for (const auto& c : cases) {
        Uart u(0x3F8, UartKind::Ns16550A, nullptr);
        PresetUart(u, c.preset);
        EXPECT_EQ(u.Divisor(), c.divisor) << c.preset.bitRate;
        EXPECT_EQ(u.PeekLcr(), 0x03) << "8N1, divisor latch closed";
        EXPECT_EQ(u.PeekMcr(), c.mcr) << c.preset.bitRate;
        EXPECT_EQ(u.PeekIer(), 0) << "no interrupt enabled before the door opens the port";
    }
}

}  // namespace
