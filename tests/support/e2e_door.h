// The built mervano program run as a board runs it: in a directory of its own, with
// standard input and output on pipes or on a pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/clock.h"
#include "support/test_text.h"

namespace e2e {

inline std::int64_t NowMs() {
    return host::MonotonicMs();
}

// A guard against a hung program, far above any run's normal length.
constexpr std::int64_t Patience = 20000;

class DoorDirectory {
  public:
    // leaf: the door runs in a directory of that name inside the temporary one (a node
    // directory, say); empty: in the temporary directory itself.
    explicit DoorDirectory(const std::string& leaf = "") {
        char pattern[] = "/tmp/mervano-e2e-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        root_ = path_ = pattern;
        if (!leaf.empty()) {
            path_ = root_ + "/" + leaf;
            std::filesystem::create_directory(path_);
        }
    }
    ~DoorDirectory() {
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    DoorDirectory(const DoorDirectory&) = delete;
    DoorDirectory& operator=(const DoorDirectory&) = delete;

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
    }
    const std::string& Path() const { return path_; }
    // The temporary directory itself.
    const std::string& Root() const { return root_; }

  private:
    std::string root_;
    std::string path_;
};

using testsupport::DosText;

// Who a program is run as, and how its environment differs from this process's.
struct RunAs {
    std::optional<uid_t> user;       // its user and group (none: this process's)
    std::vector<std::string> unset;  // names left out
    std::vector<std::string> set;    // NAME=VALUE, added
};

class DoorProcess {
  public:
    // HungUpPipes: pipes, the input already at its end when the program starts (a caller
    // gone before the door looked). PipeToTerminal: the input a pipe, the output a
    // pseudo-terminal (no controlling terminal). Socket: one stream socket both ways, whose
    // input ends by a shutdown of the caller's sending side.
    enum class Wiring { Pipes, HungUpPipes, Terminal, PipeToTerminal, Socket };
    // Standard error: a pipe of its own, read by Errors(), or the caller's line itself (as
    // under a board that hands the door one pseudo-terminal for all three).
    enum class ErrorsTo { Pipe, Line };

    DoorProcess(const DoorDirectory& dir, Wiring wiring, int rows = 25, int columns = 80,
                ErrorsTo errors = ErrorsTo::Pipe)
        : DoorProcess(dir.Path(), {}, wiring, rows, columns, errors) {}

    // Another of the built programs (`command`: its path and arguments; empty: the door),
    // run in `workDir` the same way; the standard descriptors in `closed` it is started
    // without, as a board or a service manager may start it.
    DoorProcess(const std::string& workDir, const std::vector<std::string>& command, Wiring wiring,
                int rows = 25, int columns = 80, ErrorsTo errors = ErrorsTo::Pipe,
                const std::vector<int>& closed = {}, const RunAs& as = {}) {
        int err[2] = {-1, -1};
        if (errors == ErrorsTo::Pipe && pipe(err) != 0) return;
        int childIn = -1, childOut = -1;
        if (wiring == Wiring::Socket) {
            int pair[2];
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
            socket_ = input_ = output_ = pair[0];
            childIn = childOut = pair[1];
        } else if (wiring == Wiring::Pipes || wiring == Wiring::HungUpPipes) {
            int in[2], out[2];
            if (pipe(in) != 0 || pipe(out) != 0) return;
            childIn = in[0];
            input_ = in[1];
            childOut = out[1];
            output_ = out[0];
            if (wiring == Wiring::HungUpPipes) CloseInput();
        } else {
            winsize size{};
            size.ws_row = static_cast<unsigned short>(rows);
            size.ws_col = static_cast<unsigned short>(columns);
            if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
            tcgetattr(slave_, &startSettings_);
            input_ = output_ = master_;
            if (wiring == Wiring::PipeToTerminal) {
                int in[2];
                if (pipe(in) != 0) return;
                childIn = in[0];
                input_ = in[1];
                childOut = slave_;
            }
        }
        // Made before the fork: the child of a process with threads must not allocate.
        std::vector<std::string> words = command;
        if (words.empty()) words = {MERVANO_BINARY};
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = as.set;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view setting = *entry;
            const std::string_view name = setting.substr(0, setting.find('='));
            const auto named = [&](const std::string& other) {
                return other == name ||
                       std::string_view(other).starts_with(std::string(name) + "=");
            };
            if (std::none_of(as.unset.begin(), as.unset.end(), named) &&
                std::none_of(as.set.begin(), as.set.end(), named))
                environment.emplace_back(setting);
        }
        std::vector<char*> envp;
        envp.reserve(environment.size() + 1);
        for (std::string& setting : environment) envp.push_back(setting.data());
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            if (wiring == Wiring::Terminal) {
                setsid();
                ioctl(slave_, TIOCSCTTY, 0);
                childIn = childOut = slave_;
            }
            dup2(childIn, STDIN_FILENO);
            dup2(childOut, STDOUT_FILENO);
            dup2(errors == ErrorsTo::Pipe ? err[1] : childOut, STDERR_FILENO);
            for (const int fd : closed) close(fd);
            for (int fd = 3; fd < 256; ++fd) close(fd);
            signal(SIGPIPE, SIG_DFL);
            if (as.user &&
                (setgroups(0, nullptr) != 0 || setresgid(*as.user, *as.user, *as.user) != 0 ||
                 setresuid(*as.user, *as.user, *as.user) != 0))
                _exit(125);
            if (chdir(workDir.c_str()) != 0) _exit(126);
            if (command.empty()) argv[0] = const_cast<char*>("mervano");
            execve(words[0].c_str(), argv.data(), envp.data());
            _exit(127);
        }
        if (wiring != Wiring::Terminal) {
            close(childIn);
            if (childOut != childIn && childOut != slave_) close(childOut);
        }
        if (err[1] >= 0) close(err[1]);
        errors_ = err[0];
        started_ = NowMs();
    }
    ~DoorProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0 && input_ != master_ && input_ != socket_) close(input_);
        if (output_ >= 0 && output_ != master_ && output_ != socket_) close(output_);
        if (socket_ >= 0) close(socket_);
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
        if (errors_ >= 0) close(errors_);
    }
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The terminal's own end, for its settings (pseudo-terminal runs only).
    int TerminalFd() const { return slave_; }
    // The terminal's settings as the program was handed it (read before it started, which
    // can change them at once).
    const termios& StartSettings() const { return startSettings_; }

    void Send(const std::string& bytes) {
        if (input_ < 0) return;
        const ssize_t n = write(input_, bytes.data(), bytes.size());
        (void)n;
    }
    // The caller hangs up: the program's standard input reaches its end.
    void CloseInput() {
        if (input_ >= 0 && input_ == socket_) shutdown(socket_, SHUT_WR);
        if (input_ >= 0 && input_ != master_ && input_ != socket_) close(input_);
        input_ = -1;
    }
    // The board closes its end of the pseudo-terminal: the line is gone both ways.
    void CloseTerminal() {
        if (master_ >= 0) close(master_);
        master_ = input_ = output_ = -1;
    }
    // Nobody reads the program's output any more.
    void CloseOutput() {
        if (output_ >= 0 && output_ == socket_) shutdown(socket_, SHUT_RD);
        if (output_ >= 0 && output_ != master_ && output_ != socket_) close(output_);
        output_ = -1;
    }

    // Reads output until it holds text after position from; false when the program
    // ends or the patience runs out first.
    bool WaitFor(const std::string& text, std::size_t from = 0) {
        return WaitUntil(
            [&](const std::string& out) { return out.find(text, from) != std::string::npos; });
    }
    // The same for any test of the output so far.
    bool WaitUntil(const std::function<bool(const std::string&)>& done) {
        while (!done(outputText_)) {
            if (NowMs() - started_ > Patience) return false;
            if (!ReadSome(200) && Ended()) {
                while (ReadSome(0)) {
                }
                return done(outputText_);
            }
        }
        return true;
    }

    // Waits for the program to end, reading all it writes (nothing more with
    // Reading::Stopped, as a caller who no longer reads); the exit status as waitpid gives
    // it, or -1 when it had to be killed.
    enum class Reading { On, Stopped };
    int Finish(Reading reading = Reading::On) {
        while (!Ended()) {
            if (NowMs() - started_ > Patience) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                exited_ = true;
                return -1;
            }
            if (reading == Reading::On)
                ReadSome(50);
            else
                usleep(10000);
        }
        while (reading == Reading::On && ReadSome(0)) {
        }
        return status_;
    }

    const std::string& Output() const { return outputText_; }
    // What the program wrote on its standard error; complete once it has ended.
    const std::string& Errors() {
        if (Ended()) {
            char buf[4096];
            ssize_t n;
            while (errors_ >= 0 && (n = read(errors_, buf, sizeof buf)) > 0)
                errorText_.append(buf, static_cast<std::size_t>(n));
        }
        return errorText_;
    }

  private:
    // Reads what is there within timeoutMs; false when nothing came.
    bool ReadSome(int timeoutMs) {
        if (output_ < 0) {
            usleep(static_cast<useconds_t>(timeoutMs) * 1000);
            return false;
        }
        pollfd pfd{output_, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0 || (pfd.revents & POLLIN) == 0) return false;
        char buf[4096];
        const ssize_t n = read(output_, buf, sizeof buf);
        if (n <= 0) return false;
        outputText_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    bool Ended() {
        if (exited_) return true;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return exited_;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int master_ = -1;
    int slave_ = -1;
    int socket_ = -1;
    int errors_ = -1;
    bool exited_ = false;
    int status_ = 0;
    termios startSettings_{};
    std::int64_t started_ = 0;
    std::string outputText_;
    std::string errorText_;
};

// True when the program ended by returning exit code 0 (not by a signal).
inline bool CleanExit(int status) {
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The texts of the title screen and the introduction as the caller receives them.
inline const std::string AnsiTitleLine =
    "        \xB3\x1b[15C\x1b[33mMervano Registry Version 2.0\x1b[15C\x1b[34m \xB3\r\n";
inline const std::string PlainTopLine = "        \xD5" + std::string(59, '\xCD') + "\xB8\r\n";
inline const std::string PlainTitleLine = "        \xB3" + std::string(14, ' ') +
                                          "Mervano Registry Version 2.0" + std::string(17, ' ') +
                                          "\xB3\r\n";
inline const std::string IntroFirstLine =
    "             This program  will attempt  to  provide  information\r\n";
inline const std::string IntroPrompt = "             Type (Q)uit or Press ENTER To Continue -> ";

}  // namespace e2e
