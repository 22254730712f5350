// The sysop's console run end to end: mervano-console on a pseudo-terminal read by a
// terminal emulator, beside doors on pipe lines whose console sockets live in a runtime
// directory of the test's own.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/e2e_door.h"
#include "support/terminal_view.h"

namespace e2e {

// A private XDG_RUNTIME_DIR for this test: the doors it starts and the consoles it runs
// meet in <root>/mervano. The fallback's place (MERVANO_TMPDIR) is <root>/tmp, sticky and
// open to all as /tmp is, so that no test looks at the machine's /tmp/mervano-*. The test
// program's own settings are put back after it.
class RuntimeDirectory {
  public:
    RuntimeDirectory() {
        for (std::size_t i = 0; i < Names.size(); ++i)
            if (const char* before = std::getenv(Names[i])) before_[i] = before;
        char pattern[] = "/tmp/mervano-run-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        root_ = pattern;
        // Other users' doors reach the temporary place through it.
        ::chmod(root_.c_str(), 0755);
        ::mkdir(Temporary().c_str(), 0700);
        ::chmod(Temporary().c_str(), 01777);
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
        ::setenv("MERVANO_TMPDIR", Temporary().c_str(), 1);
    }
    ~RuntimeDirectory() {
        for (std::size_t i = 0; i < Names.size(); ++i) {
            if (before_[i].empty())
                ::unsetenv(Names[i]);
            else
                ::setenv(Names[i], before_[i].c_str(), 1);
        }
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    RuntimeDirectory(const RuntimeDirectory&) = delete;
    RuntimeDirectory& operator=(const RuntimeDirectory&) = delete;

    std::string Sockets() const { return root_ + "/mervano"; }
    // Where MERVANO_TMPDIR points.
    std::string Temporary() const { return root_ + "/tmp"; }
    std::string SocketOf(unsigned node, pid_t pid) const {
        return Sockets() + "/node" + std::to_string(node) + "-" + std::to_string(pid) + ".sock";
    }

  private:
    static constexpr std::array<const char*, 2> Names = {"XDG_RUNTIME_DIR", "MERVANO_TMPDIR"};
    std::array<std::string, 2> before_;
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

// mervano-console with its terminal on a pseudo-terminal, read by a terminal emulator.
class ConsoleProcess {
  public:
    explicit ConsoleProcess(const std::vector<std::string>& args, int rows = 26, int columns = 80,
                            const RunAs& as = {}, const std::string& program = MERVANO_CONSOLE_PATH)
        : view_(rows, columns),
          process_("/", Command(program, args), DoorProcess::Wiring::Terminal, rows, columns,
                   DoorProcess::ErrorsTo::Line, {}, as) {}

    bool Started() const { return process_.Started(); }
    pid_t Pid() const { return process_.Pid(); }
    void Type(const std::string& bytes) { process_.Send(bytes); }

    // Reads what the console paints until `seen` holds for the terminal's view.
    bool WaitUntil(const std::function<bool(const TerminalView&)>& seen) {
        return process_.WaitUntil([&](const std::string&) {
            CatchUp();
            return seen(view_);
        });
    }
    // The view shows `text` somewhere.
    bool WaitForText(const std::string& text) {
        return WaitUntil(
            [&](const TerminalView& v) { return v.AllRows().find(text) != std::string::npos; });
    }
    // Waits for the console to end; the exit status as waitpid gives it, -1 when killed.
    int Finish() {
        const int status = process_.Finish();
        CatchUp();
        return status;
    }

    const TerminalView& View() const { return view_; }
    const std::string& Output() const { return process_.Output(); }
    // The terminal's settings as they stand now (after the end too).
    termios Settings() const {
        termios t{};
        tcgetattr(process_.TerminalFd(), &t);
        return t;
    }

  private:
    static std::vector<std::string> Command(const std::string& program,
                                            const std::vector<std::string>& args) {
        std::vector<std::string> command{program};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }
    void CatchUp() {
        view_.Feed(process_.Output().substr(fed_));
        fed_ = process_.Output().size();
    }

    TerminalView view_;
    DoorProcess process_;
    std::size_t fed_ = 0;
};

}  // namespace e2e
