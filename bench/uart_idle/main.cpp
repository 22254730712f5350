// The door waiting at its introduction prompt on its own UART driver, with a serial device
// as the caller's line: a pseudo-terminal stands in for the port and a scripted set of
// modem lines for its DCD. Prints the processor time the door used over the wait, then
// drops the carrier and waits for the door to end.
//   mervano_uart_idle [seconds]
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "app/driver.h"
#include "platform/host/machine.h"
#include "platform/host/modem_lines.h"

namespace {

class ScriptedModem : public host::ModemLines {
  public:
    bool Get(int& bits) override {
        bits = bits_.load();
        return true;
    }
    void Raise(int bits) override { bits_ |= bits; }
    void Lower(int bits) override { bits_ &= ~bits; }
    void DropCarrier() { bits_ &= ~TIOCM_CD; }

  private:
    std::atomic<int> bits_{TIOCM_CD | TIOCM_DSR | TIOCM_CTS | TIOCM_DTR};
};

void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

std::int64_t CpuNs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Reads the device's far end until the text has come, the device has gone, or ten
// seconds have passed.
bool WaitFor(int fd, const std::string& text, const std::atomic<bool>* stop = nullptr) {
    std::string seen;
    for (int waited = 0; waited < 10000 && seen.find(text) == std::string::npos;) {
        if (stop != nullptr && *stop) break;
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 50) <= 0) {
            waited += 50;
            continue;
        }
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    return seen.find(text) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    char dir[] = "/tmp/mervano-uart-idle-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return 2;
    WriteFile("DOOR.SYS", "IDLE CALLER\r\n1\r\n2400\r\n60\r\nGR\r\n1\r\n");
    WriteFile("MERVANO.CNF", "1\r\n1\r\nACME\r\n");
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 2;

    ScriptedModem modem;
    const HostWiring wiring{slave, slave, &modem};
    std::atomic<clockid_t> doorClock{CLOCK_THREAD_CPUTIME_ID};
    std::atomic<bool> started{false};
    int code = -1;
    std::thread door([&] {
        clockid_t clock;
        pthread_getcpuclockid(pthread_self(), &clock);
        doorClock = clock;
        started = true;
        code = RunOnHost(wiring, MervanoMain);
    });
    const bool prompted = WaitFor(master, "Continue -> ");
    while (!started) std::this_thread::yield();
    const std::int64_t before = CpuNs(doorClock);
    usleep(static_cast<useconds_t>(seconds * 1e6));
    const std::int64_t used = CpuNs(doorClock) - before;
    modem.DropCarrier();
    // Keep reading the far end so that nothing the door sends on its way out blocks it.
    std::atomic<bool> ended{false};
    std::thread drain([&] { WaitFor(master, "\x01never\x01", &ended); });
    door.join();
    ended = true;
    drain.join();
    close(slave);
    close(master);
    std::printf("prompt %s; door cpu %lld ns over %.1f s; exit code %d\n",
                prompted ? "reached" : "not reached", static_cast<long long>(used), seconds, code);
    std::string cleanup = std::string("rm -rf ") + dir;
    return prompted && code == 0 && std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
