// A serial device on standard input/output: no FOSSIL driver, the door's own UART driver
// on the UART model, the model's wire the device. A pseudo-terminal stands in for the
// device and a scripted set of modem lines for its DTR, RTS and DCD.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "door/door_info.h"
#include "platform/host/machine.h"
#include "platform/host/modem_lines.h"
#include "platform/host/serial_line.h"
#include "support/e2e_door.h"
#include "support/program_state.h"
#include "support/terminal_settings.h"

namespace {

class ScriptedModem : public host::ModemLines {
  public:
    explicit ScriptedModem(int bits) : bits_(bits) {}
    bool Get(int& bits) override {
        bits = bits_.load();
        return true;
    }
    void Raise(int bits) override {
        bits_ |= bits;
        raised_ |= bits;
    }
    void Lower(int bits) override {
        bits_ &= ~bits;
        lowered_ |= bits;
    }
    void DropCarrier() { bits_ &= ~TIOCM_CD; }
    int Bits() const { return bits_.load(); }
    int Raised() const { return raised_.load(); }
    int Lowered() const { return lowered_.load(); }

  private:
    std::atomic<int> bits_;
    std::atomic<int> raised_{0};
    std::atomic<int> lowered_{0};
};

using toolstest::SameSettings;

// The far end of the pseudo-terminal: what the caller's modem passes on.
class FarEnd {
  public:
    explicit FarEnd(int fd) : fd_(fd) {}
    bool WaitFor(const std::string& text, std::size_t from = 0) {
        const std::int64_t start = e2e::NowMs();
        while (seen_.find(text, from) == std::string::npos) {
            if (e2e::NowMs() - start > e2e::Patience) return false;
            pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, 100) <= 0 || (pfd.revents & POLLIN) == 0) continue;
            char buf[4096];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n > 0) seen_.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    const std::string& Seen() const { return seen_; }

  private:
    int fd_;
    std::string seen_;
};

class SerialDeviceSession : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        cwd_ = cwd;
        ResetProgramState();
    }
    void TearDown() override {
        if (door_.joinable()) door_.join();
        if (!cwd_.empty()) {
            EXPECT_EQ(chdir(cwd_.c_str()), 0);
        }
        close(master_);
        close(slave_);
    }
    void Start(ScriptedModem& modem) {
        ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
        HostWiring wiring{slave_, slave_, &modem};
        door_ = std::thread([this, wiring] {
            code_ = RunOnHost(wiring, MervanoMain);
            ended_ = true;
        });
    }
    // Milliseconds until the door ends; -1 past the patience.
    std::int64_t WaitForEnd() {
        const std::int64_t start = e2e::NowMs();
        while (!ended_) {
            if (e2e::NowMs() - start > e2e::Patience) return -1;
            char buf[4096];
            pollfd pfd{master_, POLLIN, 0};
            if (poll(&pfd, 1, 20) > 0 && (pfd.revents & POLLIN) != 0) {
                const ssize_t n = read(master_, buf, sizeof buf);
                (void)n;
            }
        }
        door_.join();
        return e2e::NowMs() - start;
    }

    e2e::DoorDirectory dir_;
    int master_ = -1;
    int slave_ = -1;
    std::string cwd_;
    std::thread door_;
    std::atomic<bool> ended_{false};
    int code_ = -1;
};

TEST_F(SerialDeviceSession, DoorDrivesTheDeviceThroughItsOwnUartDriverUntilDcdDrops) {
    dir_.Write("DOOR.SYS", e2e::DosText({"JOHN DOE", "1", "2400", "30", "GR", "1"}));
    dir_.Write("MERVANO.CNF", e2e::DosText({"7", "1", "ACME"}));
    dir_.Write("MENU1.ANS", "Menu page one: 1 ACME Hardware\r\n");
    termios before{};
    ASSERT_EQ(tcgetattr(slave_, &before), 0);
    ASSERT_EQ(before.c_cflag & CLOCAL, 0u);
    // The board hands over the line with DTR on and the carrier up; RTS is off.
    ScriptedModem modem(TIOCM_DTR | TIOCM_CD | TIOCM_DSR | TIOCM_CTS);
    Start(modem);
    FarEnd caller(master_);

    ASSERT_TRUE(caller.WaitFor(e2e::IntroPrompt)) << caller.Seen();
    EXPECT_NE(caller.Seen().find(e2e::AnsiTitleLine), std::string::npos) << "the banner";
    EXPECT_EQ(caller.Seen().find("\x1b[?1049h"), std::string::npos) << "no local painting";
    EXPECT_FALSE(DoorInfo.FossilActive);
    // Opening the port kept DTR and turned RTS on (MCR 0Bh reached the device).
    EXPECT_EQ(modem.Bits() & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
    EXPECT_EQ(modem.Lowered() & TIOCM_DTR, 0) << "the door must not hang up the modem";
    termios during{};
    ASSERT_EQ(tcgetattr(slave_, &during), 0);
    EXPECT_NE(during.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(during.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&before)) << "the speed is left as found";

    // A key from the device reaches the door through the receive interrupt.
    const std::size_t promptEnd = caller.Seen().size();
    caller.Send("\r");
    ASSERT_TRUE(caller.WaitFor("Menu page one", promptEnd)) << caller.Seen().substr(promptEnd);
    ASSERT_TRUE(caller.WaitFor("-> ", caller.Seen().find("Menu page one")));

    modem.DropCarrier();
    const std::int64_t took = WaitForEnd();
    ASSERT_GE(took, 0) << "the door did not notice the carrier drop";
    EXPECT_LT(took, 10000);
    EXPECT_EQ(code_, 0);
    EXPECT_EQ(modem.Bits() & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR) << "lines as found";
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_TRUE(SameSettings(before, after));
}

TEST_F(SerialDeviceSession, QuitAtTheIntroductionEndsWithTheModemLinesAsFound) {
    dir_.Write("DOOR.SYS", e2e::DosText({"JOHN DOE", "2", "9600", "30", "GR", "1"}));
    dir_.Write("MERVANO.CNF", e2e::DosText({"7", "1", "ACME"}));
    ScriptedModem modem(TIOCM_DTR | TIOCM_RTS | TIOCM_CD);
    Start(modem);
    FarEnd caller(master_);
    ASSERT_TRUE(caller.WaitFor(e2e::IntroPrompt)) << caller.Seen();
    caller.Send("q");
    ASSERT_GE(WaitForEnd(), 0);
    EXPECT_EQ(code_, 0);
    EXPECT_EQ(modem.Bits() & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
    EXPECT_EQ(modem.Lowered(), 0) << "nothing was ever dropped";
}

TEST(SerialDeviceLine, NoUartTakesBytesBeforeTheDoorOpensItsPort) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    ScriptedModem modem(TIOCM_DTR | TIOCM_CD);
    host::SerialDeviceLine device(slave, slave, modem);
    int takenCount = 0;
    host::ComCable cable(device, [&] { ++takenCount; });
    ASSERT_EQ(write(master, "k", 1), 1);
    // The terminal layer hands the key to the line side a moment later: wait until it is
    // there, so that what follows shows it is not taken.
    pollfd arrived{slave, POLLIN, 0};
    ASSERT_EQ(poll(&arrived, 1, 5000), 1) << "the key never reached the line";

    // Setting the register as the board left it is not the door opening the port.
    cable.SetModemControl(true, false);
    EXPECT_FALSE(cable.Connected());
    cable.Arm();
    EXPECT_FALSE(cable.ByteWaiting()) << "the sysop's key stays with the keyboard";
    EXPECT_FALSE(cable.Carrier());

    cable.SetModemControl(true, true);
    EXPECT_TRUE(cable.Connected());
    EXPECT_EQ(takenCount, 1);
    EXPECT_EQ(modem.Raised(), TIOCM_RTS) << "only what changed is driven";
    EXPECT_TRUE(cable.Carrier());
    ASSERT_TRUE(cable.ByteWaiting());
    EXPECT_EQ(cable.ReadByte(), 'k');

    modem.DropCarrier();
    usleep((host::SerialDeviceLine::StatusMs + 2) * 1000);
    EXPECT_FALSE(cable.Carrier());
    cable.SetModemControl(false, false);
    device.RestoreModemControl();
    EXPECT_EQ(modem.Bits() & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR);
    close(master);
    close(slave);
}

TEST(SerialDeviceDetection, PseudoTerminalsPipesAndFilesAreNotSerialDevices) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {slave, master, pipeFds[0], null}) EXPECT_FALSE(host::IsSerialDevice(fd)) << fd;
    EXPECT_TRUE(host::SameDevice(slave, slave));
    EXPECT_FALSE(host::SameDevice(slave, null));
    for (int fd : {master, slave, pipeFds[0], pipeFds[1], null}) close(fd);
}

}  // namespace
