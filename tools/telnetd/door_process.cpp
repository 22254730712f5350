#include "tools/telnetd/door_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace tools {
namespace {

std::system_error SystemError(const char* what) {
    return std::system_error(errno, std::generic_category(), what);
}

// True when the child has been reaped; its status in `status`.
bool TryReap(pid_t pid, int& status, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

DoorProcess::DoorProcess(const std::filesystem::path& binary,
                         const std::filesystem::path& workDir) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        throw SystemError("socketpair");
    }
    // Everything the child needs is prepared before fork: it only calls what is safe there.
    const std::string program = binary.string();
    const std::string dir = workDir.string();
    char name[] = "mervano";
    char* const args[] = {name, nullptr};
    pid_ = fork();
    if (pid_ < 0) {
        const auto error = SystemError("fork");
        close(pair[0]);
        close(pair[1]);
        throw error;
    }
    if (pid_ == 0) {
        if (chdir(dir.c_str()) == 0 && dup2(pair[1], STDIN_FILENO) >= 0 &&
            dup2(pair[1], STDOUT_FILENO) >= 0) {
            execv(program.c_str(), args);
        }
        _exit(127);
    }
    close(pair[1]);
    line_ = pair[0];
    fcntl(line_, F_SETFL, fcntl(line_, F_GETFL) | O_NONBLOCK);
}

DoorProcess::~DoorProcess() {
    Reap(std::chrono::milliseconds(0));
    if (line_ >= 0) close(line_);
}

void DoorProcess::CloseInput() {
    if (line_ >= 0) shutdown(line_, SHUT_WR);
}

int DoorProcess::Reap(std::chrono::milliseconds grace) {
    if (pid_ < 0) return 0;
    int status = 0;
    if (!TryReap(pid_, status, grace)) {
        kill(pid_, SIGTERM);
        if (!TryReap(pid_, status, std::chrono::seconds(2))) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    pid_ = -1;
    return status;
}

}  // namespace tools
