#include "support/close_trace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace toolstest {

namespace {

constexpr int TraceRefused = 126;

// ptrace(2) as the kernel takes it (the C library's wrapper wants its numbers as pointers).
long Trace(long request, pid_t pid, unsigned long address, unsigned long data) {
    return syscall(SYS_ptrace, request, pid, address, data);
}

// Kills the process once `limit` has passed, unless Done() came first. Through a descriptor
// for the process, so that a number reused after it was reaped is never killed.
class Deadline {
  public:
    Deadline(pid_t pid, std::chrono::milliseconds limit)
        : process_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))), thread_([this, limit] {
              std::unique_lock<std::mutex> hold(mutex_);
              if (!wake_.wait_for(hold, limit, [this] { return done_; }) && process_ >= 0) {
                  syscall(SYS_pidfd_send_signal, process_, SIGKILL, nullptr, 0);
              }
          }) {}
    ~Deadline() {
        Done();
        if (process_ >= 0) close(process_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    void Done() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

  private:
    int process_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

std::vector<std::string> TracedEnvironment() {
    std::vector<std::string> env;
    std::string sanitizer = "detect_leaks=0";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
            sanitizer = text.substr(13) + ":" + sanitizer;
        } else {
            env.push_back(text);
        }
    }
    env.push_back("ASAN_OPTIONS=" + sanitizer);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for `pid` without being interrupted; the status, or -1.
int WaitFor(pid_t pid) {
    int status = 0;
    pid_t got;
    do got = waitpid(pid, &status, __WALL);
    while (got < 0 && errno == EINTR);
    return got == pid ? status : -1;
}

}  // namespace

CloseTrace TraceCloses(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
    CloseTrace trace;
    std::vector<std::string> argText = args;
    std::vector<std::string> envText = TracedEnvironment();
    const std::vector<char*> argv = Pointers(argText);
    const std::vector<char*> envp = Pointers(envText);
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) {
        trace.why = std::string("/dev/null: ") + std::strerror(errno);
        return trace;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(devNull, fd);
        if (Trace(PTRACE_TRACEME, 0, 0, 0) != 0) _exit(TraceRefused);
        raise(SIGSTOP);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(devNull);
    if (pid < 0) {
        trace.why = std::string("fork: ") + std::strerror(errno);
        return trace;
    }
    Deadline deadline(pid, limit);
    int status = WaitFor(pid);
    if (status == -1 || !WIFSTOPPED(status) ||
        Trace(PTRACE_SETOPTIONS, pid, 0,
              PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) != 0) {
        trace.why = "ptrace is not available here (a container's seccomp filter, or an emulator)";
        if (status != -1 && WIFSTOPPED(status)) kill(pid, SIGKILL);
        deadline.Done();
        if (status != -1 && !WIFEXITED(status)) WaitFor(pid);
        return trace;
    }
    trace.traced = true;
    int execs = 0;
    long number = -1;  // the system call the process is in
    long firstArgument = 0;
    int deliver = 0;
    for (;;) {
        if (Trace(PTRACE_SYSCALL, pid, 0, static_cast<unsigned long>(deliver)) != 0) break;
        deliver = 0;
        status = WaitFor(pid);
        if (status == -1 || WIFEXITED(status) || WIFSIGNALED(status)) break;
        const int stopSignal = WSTOPSIG(status);
        if (stopSignal == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (syscall(SYS_ptrace, PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
                continue;
            }
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                number = static_cast<long>(info.entry.nr);
                firstArgument = static_cast<long>(info.entry.args[0]);
            } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
                if (number == SYS_close && info.exit.rval == -EBADF) {
                    trace.notOpen.push_back(firstArgument);
                }
                number = -1;
            }
        } else if (stopSignal == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXEC) {
            // The first is the program's own start; the second the program it becomes.
            if (++execs == 2) {
                Trace(PTRACE_DETACH, pid, 0, 0);
                status = WaitFor(pid);
                break;
            }
        } else if (stopSignal != SIGTRAP) {
            deliver = stopSignal;  // the program's own signal, passed on
        }
    }
    deadline.Done();
    if (status != -1 && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        kill(pid, SIGKILL);
        status = WaitFor(pid);
    }
    if (status != -1 && WIFEXITED(status)) trace.exitCode = WEXITSTATUS(status);
    return trace;
}

}  // namespace toolstest
