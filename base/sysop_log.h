// One plain line for the sysop when something goes wrong: in the system log (syslog, which
// journald keeps) and on standard error when standard error is not the caller's line.
// Every line is escaped: nothing a caller or a board wrote reaches a log or a terminal raw.
#pragma once

#include <string>
#include <string_view>

namespace base {

enum class LogLevel { Error = 3, Warning = 4, Notice = 5 };

class SysopLog {
  public:
    static constexpr const char* SystemSocket = "/dev/log";
    // A line is cut at this many bytes, escapes included.
    static constexpr std::size_t LineLimit = 900;

    // `ident` names the program in both places; `errFd` -1 keeps standard error out of it.
    explicit SysopLog(std::string ident, int errFd = -1, std::string socketPath = SystemSocket);

    // Standard error from here on (-1: none), once it is known not to be the caller's line.
    void SetErrFd(int fd) { errFd_ = fd; }
    int ErrFd() const { return errFd_; }

    // Never blocks for long and never fails: a log that is not there loses the line.
    void Write(LogLevel level, std::string_view text) const;

  private:
    std::string ident_;
    int errFd_;
    std::string socketPath_;
};

// Where the system log listens: $MERVANO_SYSLOG_SOCKET when it names an absolute path (a log
// that listens elsewhere, or a test's stand-in), else SysopLog::SystemSocket. The door, the
// launcher and the gateway all take it from there.
std::string SystemLogSocket();

// True when both descriptors are open on the same file (the same terminal, pipe or socket).
bool SameOpenFile(int a, int b);

}  // namespace base
