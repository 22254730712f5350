#include "tools/common/nodes/door_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "base/unique_fd.h"

namespace tools {

namespace {

// What waits in the line, each way (a stream socket's writer's buffer is the limit; the
// kernel doubles the figure for its bookkeeping). The door's screen gets room to write ahead
// while the gateway is busy with the caller: with a few kilobytes the door stops at every
// one, and relaying costs twice the processor time (BENCHMARKS.md has the figures for each
// size). Keys the caller sent and the door has not read stay a few kilobytes, since a
// hang-up leaves them behind for the door to act on.
constexpr int ScreenBuffer = 64 * 1024;
constexpr int KeyBuffer = 8 * 1024;

std::system_error SystemError(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

// The step between fork and exec that failed, as the child reports it to the parent.
enum class Step : int { Signals, Session, Directory, Descriptors, OtherDescriptors, Exec };

struct ChildReport {
    Step step;
    int error;
};

std::string Described(Step step, const std::string& program) {
    switch (step) {
        case Step::Signals:
            return "cannot reset its signals";
        case Step::Session:
            return "cannot give it a session of its own";
        case Step::Directory:
            return "cannot enter the node directory";
        case Step::Descriptors:
            return "cannot give it its standard input, output and error";
        case Step::OtherDescriptors:
            return "cannot close the descriptors it must not have";
        case Step::Exec:
            break;
    }
    return "cannot run " + program;
}

// The child's end when a step fails: the step and errno told to the parent on `report`.
[[noreturn]] void ChildFailed(int report, Step step) {
    const ChildReport told{step, errno};
    // A parent that cannot hear it still sees the pipe close with nothing, and exit 127.
    (void)!write(report, &told, sizeof told);
    _exit(127);
}

// In the child, between fork and exec: only async-signal-safe calls. A step that fails is
// told to the parent on `report` (closed by a successful exec), and the child ends.
[[noreturn]] void BecomeDoor(const char* program, char* const* args, char* const* environment,
                             int dirFd, int line, int errFd, int report) {
    const auto fail = [report](Step step) { ChildFailed(report, step); };
    sigset_t none;
    sigemptyset(&none);
    if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0) fail(Step::Signals);
    for (const int sig : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGCHLD})
        if (signal(sig, SIG_DFL) == SIG_ERR) fail(Step::Signals);
    // A session of its own: the sysop's Ctrl-C reaches the gateway, which ends the doors; and
    // everything the door starts is in it, to be signalled with it.
    if (setsid() < 0) fail(Step::Session);
    if (fchdir(dirFd) != 0) fail(Step::Directory);
    if (dup2(line, STDIN_FILENO) < 0 || dup2(line, STDOUT_FILENO) < 0 ||
        dup2(errFd, STDERR_FILENO) < 0)
        fail(Step::Descriptors);
    // Everything above standard error goes, but the report, which exec closes.
    const auto first = static_cast<unsigned>(STDERR_FILENO + 1);
    const auto kept = static_cast<unsigned>(report);
    if ((kept > first && close_range(first, kept - 1, 0) != 0) ||
        close_range(kept + 1, ~0U, 0) != 0)
        fail(Step::OtherDescriptors);
    execve(program, args, environment);
    ChildFailed(report, Step::Exec);
}

}  // namespace

std::vector<std::string> DoorProcess::InheritedEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    return environment;
}

DoorProcess::DoorProcess(const std::filesystem::path& binary, int dirFd, int errFd,
                         const std::vector<std::string>& environment) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        throw SystemError("cannot make the door's line");
    }
    base::UniqueFd ours(pair[0]);
    base::UniqueFd theirs(pair[1]);
    // Keys are written into our end, the door's screen into its end.
    if (setsockopt(ours.Get(), SOL_SOCKET, SO_SNDBUF, &KeyBuffer, sizeof KeyBuffer) != 0 ||
        setsockopt(theirs.Get(), SOL_SOCKET, SO_SNDBUF, &ScreenBuffer, sizeof ScreenBuffer) != 0) {
        throw SystemError("cannot bound the door's line");
    }
    // Our end only: the door's end stays blocking, as a board hands a line over.
    const int flags = fcntl(ours.Get(), F_GETFL);
    if (flags < 0 || fcntl(ours.Get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        throw SystemError("cannot make the door's line non-blocking");
    }
    base::UniqueFd devNull;
    if (errFd < 0) {
        devNull.Reset(open("/dev/null", O_WRONLY | O_CLOEXEC));
        if (!devNull.Valid()) throw SystemError("cannot open /dev/null for the door's errors");
        errFd = devNull.Get();
    }
    int reportPipe[2];
    if (pipe2(reportPipe, O_CLOEXEC) != 0) throw SystemError("cannot start the door's process");
    base::UniqueFd reportIn(reportPipe[0]);
    base::UniqueFd reportOut(reportPipe[1]);
    // Everything the child needs is prepared before fork.
    const std::string program = binary.string();
    char name[] = "mervano";
    char* const args[] = {name, nullptr};
    std::vector<char*> names;
    names.reserve(environment.size() + 1);
    // execve takes the strings as they stand and changes none of them.
    for (const std::string& entry : environment) names.push_back(const_cast<char*>(entry.c_str()));
    names.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        BecomeDoor(program.c_str(), args, names.data(), dirFd, theirs.Get(), errFd,
                   reportOut.Get());
    }
    if (pid < 0) throw SystemError("cannot start the door's process");
    theirs.Reset();
    devNull.Reset();
    reportOut.Reset();
    // Nothing comes when the exec succeeds: the report closes with it.
    ChildReport told{};
    ssize_t got;
    do got = read(reportIn.Get(), &told, sizeof told);
    while (got < 0 && errno == EINTR);
    if (got != 0) {
        const int error = got == static_cast<ssize_t>(sizeof told) ? told.error : EIO;
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw std::system_error(error, std::generic_category(), Described(told.step, program));
    }
    pid_ = pid;
    line_ = ours.Release();
}

DoorProcess::~DoorProcess() {
    CloseLine();
    EndSession();
}

void DoorProcess::CloseLine() {
    if (line_ >= 0) close(line_);
    line_ = -1;
}

void DoorProcess::Signal(int sig) const {
    // Until it is reaped the door holds its process id, and so its session's, which no other
    // session can then be given: the signal reaches no one else's. kill fails only when
    // nothing of the session is left.
    if (pid_ > 0 && !reaped_) (void)kill(-pid_, sig);
}

bool DoorProcess::CheckEnded() {
    if (!Running()) return false;
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid != pid_) {
        return false;
    }
    ended_ = true;
    // The status as waitpid will give it.
    status_ = ended.si_code == CLD_EXITED
                  ? W_EXITCODE(ended.si_status & 0xFF, 0)
                  : W_EXITCODE(0, ended.si_status) | (ended.si_code == CLD_DUMPED ? WCOREFLAG : 0);
    return true;
}

void DoorProcess::EndSession() {
    if (pid_ <= 0 || reaped_) return;
    Signal(SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended_) status_ = status;
    ended_ = true;
    reaped_ = true;
}

std::string DescribeStatus(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return std::to_string(WEXITSTATUS(status));
    return "?";
}

}  // namespace tools
