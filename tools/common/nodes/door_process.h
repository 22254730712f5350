// The door started for one caller: its own process, in the node's directory, with standard
// input/output on a socket pair whose other end the tool that started it keeps (the gateway,
// or the launcher relaying a telnet call), and no other descriptor of that tool's. It leads a
// session of its own, so that whatever it starts is reached through it: signals go to the
// whole session (its process group), and what is left of it when the door has ended is
// killed. The tool that started it calls CheckEnded when a child of its has ended.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tools {

// The one line a caller gets when the door cannot be started for them.
inline constexpr char DoorUnavailableLine[] = "This door is not available right now.\r\n";

class DoorProcess {
  public:
    // This program's own environment, NAME=VALUE each, as the constructor takes one.
    static std::vector<std::string> InheritedEnvironment();

    // Starts `binary` in the directory open as `dirFd`, its standard error on `errFd` (-1:
    // /dev/null), with `environment` (NAME=VALUE each) as its whole environment, and returns
    // once it runs. std::system_error when it cannot be started, what() saying which step
    // failed and why ("cannot run /usr/bin/mervano: Permission denied"); the child is reaped
    // then.
    DoorProcess(const std::filesystem::path& binary, int dirFd, int errFd,
                const std::vector<std::string>& environment = InheritedEnvironment());
    // EndSession, unless it was.
    ~DoorProcess();
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Our end of the door's line, non-blocking; -1 once closed.
    int Line() const { return line_; }
    // The caller is gone: the door's reads end and its writes fail, as on a dropped line.
    void CloseLine();
    // Signals the door's whole session, until EndSession.
    void Signal(int sig) const;
    // Whether the door has ended, its status noted: true the first time it is seen. Never
    // waits. The door is left unreaped, so that its process id, which is its session's
    // too, stays its own: what it left behind may still be writing its last words.
    bool CheckEnded();
    // What is left of the door's session is killed and the door reaped (killed first, if it
    // still runs): nothing of a call outlives it.
    void EndSession();
    bool Running() const { return pid_ > 0 && !ended_; }
    int Status() const { return status_; }

  private:
    pid_t pid_ = -1;
    int line_ = -1;
    bool ended_ = false;
    bool reaped_ = false;
    int status_ = 0;
};

// How a wait status reads in a log: "0", "1", "signal 9".
std::string DescribeStatus(int status);

}  // namespace tools
