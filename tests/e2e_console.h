// The sysop's console run end to end: mervano-console on a pseudo-terminal read by a
// terminal emulator, beside doors on pipe lines whose console sockets live in a runtime
// directory of the test's own.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e_door.h"
#include "e2e_terminal_view.h"

namespace e2e {

// A private XDG_RUNTIME_DIR for this test process: the doors it starts and the consoles it
// runs meet in <root>/mervano.
class RuntimeDirectory {
  public:
    RuntimeDirectory() {
        char pattern[] = "/tmp/mervano-run-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        root_ = pattern;
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    }
    ~RuntimeDirectory() {
        ::unsetenv("XDG_RUNTIME_DIR");
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    RuntimeDirectory(const RuntimeDirectory&) = delete;
    RuntimeDirectory& operator=(const RuntimeDirectory&) = delete;

    std::string Sockets() const { return root_ + "/mervano"; }
    std::string SocketOf(unsigned node, pid_t pid) const {
        return Sockets() + "/node" + std::to_string(node) + "-" + std::to_string(pid) + ".sock";
    }

  private:
    std::string root_;
};

inline bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Waits up to patienceMs for `done`; true when it came.
inline bool Eventually(const std::function<bool()>& done, std::int64_t patienceMs = 5000) {
    const std::int64_t until = NowMs() + patienceMs;
    while (!done()) {
        if (NowMs() > until) return false;
        usleep(10000);
    }
    return true;
}

// The door offers its console once its first output is on its way: a moment after the
// caller sees it.
inline bool ConsoleOffered(const RuntimeDirectory& run, unsigned node, const DoorProcess& door) {
    return Eventually([&] { return Exists(run.SocketOf(node, door.Pid())); });
}

// mervano-console with its terminal on a pseudo-terminal.
class ConsoleProcess {
  public:
    explicit ConsoleProcess(const std::vector<std::string>& args, int rows = 26, int columns = 80)
        : view_(rows, columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        const int slave = slave_;
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
            for (int fd = 3; fd < 256; ++fd) close(fd);
            std::vector<char*> argv{const_cast<char*>("mervano-console")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(MERVANO_CONSOLE_PATH, argv.data());
            _exit(127);
        }
        started_ = NowMs();
    }
    ~ConsoleProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    ConsoleProcess(const ConsoleProcess&) = delete;
    ConsoleProcess& operator=(const ConsoleProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    void Type(const std::string& bytes) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        (void)n;
    }

    // Reads what the console paints until `seen` holds for the terminal's view.
    bool WaitUntil(const std::function<bool(const TerminalView&)>& seen) {
        while (!seen(view_)) {
            if (NowMs() - started_ > Patience) return false;
            if (!ReadSome(100) && Ended()) return seen(view_);
        }
        return true;
    }
    // The view shows `text` somewhere.
    bool WaitForText(const std::string& text) {
        return WaitUntil(
            [&](const TerminalView& v) { return v.AllRows().find(text) != std::string::npos; });
    }

    // Waits for the console to end; the exit status as waitpid gives it, -1 when killed.
    int Finish() {
        while (!Ended()) {
            if (NowMs() - started_ > Patience) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                exited_ = true;
                return -1;
            }
            ReadSome(50);
        }
        while (ReadSome(0)) {
        }
        return status_;
    }

    const TerminalView& View() const { return view_; }
    const std::string& Output() const { return output_; }
    // The terminal's settings as they stand now.
    termios Settings() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

  private:
    bool ReadSome(int timeoutMs) {
        pollfd pfd{master_, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0 || (pfd.revents & POLLIN) == 0) return false;
        char buf[8192];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        const std::string got(buf, static_cast<std::size_t>(n));
        output_ += got;
        view_.Feed(got);
        return true;
    }
    bool Ended() {
        if (exited_) return true;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return exited_;
    }

    TerminalView view_;
    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;  // kept open here too, so that its settings can be read after the end
    bool exited_ = false;
    int status_ = 0;
    std::int64_t started_ = 0;
    std::string output_;
};

}  // namespace e2e
