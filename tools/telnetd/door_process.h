// The door program started for one session, its standard input/output on a socket pair.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>

namespace tools {

class DoorProcess {
  public:
    // Starts `binary` in `workDir`; std::system_error when it cannot be started.
    DoorProcess(const std::filesystem::path& binary, const std::filesystem::path& workDir);
    // Ends and reaps the door if it still runs.
    ~DoorProcess();
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    // Our end of the door's line, non-blocking.
    int Line() const { return line_; }
    // End of input for the door: a lost carrier.
    void CloseInput();
    // Waits up to `grace` for the door to exit, then terminates it; returns its exit status.
    int Reap(std::chrono::milliseconds grace);

  private:
    pid_t pid_ = -1;
    int line_ = -1;
};

}  // namespace tools
