#include "tools/common/nodes/door_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace tools {

namespace {

// Keys the caller sent and the door has not read, and screen the door wrote and the gateway
// has not read, wait here: a few kilobytes each way, so that a hang-up leaves little behind.
constexpr int LineBuffer = 8 * 1024;

std::system_error SystemError(const char* what) {
    return std::system_error(errno, std::generic_category(), what);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeDoor(const char* program, char* const* args, int dirFd, int line,
                             int errFd) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int sig : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGCHLD}) signal(sig, SIG_DFL);
    // A session of its own: the sysop's Ctrl-C reaches the gateway, which ends the doors.
    setsid();
    if (fchdir(dirFd) == 0 && dup2(line, STDIN_FILENO) >= 0 && dup2(line, STDOUT_FILENO) >= 0 &&
        dup2(errFd, STDERR_FILENO) >= 0) {
        close_range(STDERR_FILENO + 1, ~0U, 0);
        execv(program, args);
    }
    _exit(127);
}

}  // namespace

DoorProcess::DoorProcess(const std::filesystem::path& binary, int dirFd, int errFd) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        throw SystemError("socketpair");
    }
    for (const int end : pair) {
        setsockopt(end, SOL_SOCKET, SO_SNDBUF, &LineBuffer, sizeof LineBuffer);
    }
    int devNull = -1;
    if (errFd < 0) {
        devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        errFd = devNull;
    }
    // Everything the child needs is prepared before fork.
    const std::string program = binary.string();
    char name[] = "mervano";
    char* const args[] = {name, nullptr};
    pid_ = fork();
    if (pid_ == 0) BecomeDoor(program.c_str(), args, dirFd, pair[1], errFd);
    const int forkError = errno;
    close(pair[1]);
    if (devNull >= 0) close(devNull);
    if (pid_ < 0) {
        close(pair[0]);
        errno = forkError;
        throw SystemError("fork");
    }
    line_ = pair[0];
    fcntl(line_, F_SETFL, fcntl(line_, F_GETFL) | O_NONBLOCK);
}

DoorProcess::~DoorProcess() {
    CloseLine();
    if (Running()) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void DoorProcess::CloseLine() {
    if (line_ >= 0) close(line_);
    line_ = -1;
}

void DoorProcess::Signal(int sig) const {
    if (Running()) kill(pid_, sig);
}

void DoorProcess::Exited(int status) {
    exited_ = true;
    status_ = status;
}

std::string DescribeStatus(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return std::to_string(WEXITSTATUS(status));
    return "?";
}

}  // namespace tools
