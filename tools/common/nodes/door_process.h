// The door started for one caller: its own process, in the node's directory, with standard
// input/output on a socket pair whose other end the tool that started it keeps (the gateway,
// or the launcher relaying a telnet call), and no other descriptor of that tool's. The tool
// reaps it and tells it Exited.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace tools {

class DoorProcess {
  public:
    // Starts `binary` in the directory open as `dirFd`, its standard error on `errFd` (-1:
    // /dev/null), and returns once it runs. std::system_error when it cannot be started,
    // what() saying which step failed and why ("cannot run /usr/bin/mervano: Permission
    // denied"); the child is reaped then.
    DoorProcess(const std::filesystem::path& binary, int dirFd, int errFd);
    // A door still running is killed and reaped.
    ~DoorProcess();
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Our end of the door's line, non-blocking; -1 once closed.
    int Line() const { return line_; }
    // The caller is gone: the door's reads end and its writes fail, as on a dropped line.
    void CloseLine();
    void Signal(int sig) const;
    void Exited(int status);
    bool Running() const { return pid_ > 0 && !exited_; }
    int Status() const { return status_; }

  private:
    pid_t pid_ = -1;
    int line_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

// How a wait status reads in a log: "0", "1", "signal 9".
std::string DescribeStatus(int status);

}  // namespace tools
