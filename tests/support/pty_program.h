// A program under a pseudo-terminal of its own, as a person's terminal runs one (ssh, plink,
// rlogin): what it writes is read, keys are typed, and the window can be resized, which the
// program learns by SIGWINCH as it would from a terminal emulator. Every wait is bounded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace toolstest {

class PtyProgram {
  public:
    using Clock = std::chrono::steady_clock;

    // `env`: NAME=VALUE settings added to this process's environment for the program.
    PtyProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
               int rows = 25, int columns = 80) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        std::vector<std::string> argsCopy = args;
        std::vector<std::string> envCopy = env;
        std::vector<char*> argv;
        argv.reserve(argsCopy.size() + 1);
        for (std::string& arg : argsCopy) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            for (std::string& setting : envCopy) putenv(setting.data());
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (master_ >= 0) fcntl(master_, F_SETFD, FD_CLOEXEC);
    }
    ~PtyProgram() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool Started() const { return pid_ > 0 && master_ >= 0; }
    pid_t Pid() const { return pid_; }
    int Master() const { return master_; }

    void Type(const std::string& keys) {
        std::size_t done = 0;
        while (done < keys.size()) {
            const ssize_t n = write(master_, keys.data() + done, keys.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    // The terminal's new size: the kernel tells the program (SIGWINCH).
    void Resize(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // Reads what is there within `wait`; false once the program has closed the terminal.
    bool ReadSome(std::chrono::milliseconds wait) {
        if (closed) return false;
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return true;
        char buffer[8192];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            closed = true;
            return false;
        }
        output.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    // Whether `text` has arrived after position `from` of the output within `limit`.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit, std::size_t from = 0) {
        const auto deadline = Clock::now() + limit;
        while (output.find(text, from) == std::string::npos && Clock::now() < deadline &&
               ReadSome(std::chrono::milliseconds(50))) {
        }
        return output.find(text, from) != std::string::npos;
    }
    // Its exit code once it ends within `limit` (what it writes meanwhile is read); -1 if it
    // has not, 128 + the signal when killed by one.
    int Wait(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                while (ReadSome(std::chrono::milliseconds(0)) && !closed) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (!ReadSome(std::chrono::milliseconds(20))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return -1;
    }

    std::string output;
    bool closed = false;

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
};

}  // namespace toolstest
