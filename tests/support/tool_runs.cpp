#include "support/tool_runs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace toolstest {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

// Reaps `pid` within `limit`, killing it past that; -1 when it had to be killed.
int ReapWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return ExitCodeOf(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tools-test.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

void WriteScript(const std::filesystem::path& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

LogSocket::LogSocket(const std::filesystem::path& path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

LogSocket::~LogSocket() {
    if (fd_ >= 0) close(fd_);
}

std::string LogSocket::Next(std::chrono::milliseconds within) {
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(within.count())) <= 0) return {};
    char buffer[2048];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

int ListenOnLoopback(std::uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 4) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

int ConnectTcp(std::uint16_t port, const char* address, const char* source, int receiveBuffer) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, address, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
    } else {
        return -1;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    bool ready = true;
    if (source != nullptr) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source, &from.sin_addr);
        ready = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0;
    }
    if (!ready || connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

RunResult RunTool(const std::vector<std::string>& args, int stdinFd,
                  std::chrono::milliseconds limit) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> copy = args;
    std::vector<char*> argv = Argv(copy);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = stdinFd >= 0 ? stdinFd : open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execv(argv[0], argv.data());
        _exit(126);
    }
    close(out[1]);
    close(err[1]);
    RunResult result;
    const auto deadline = Clock::now() + limit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && Clock::now() < deadline) {
        if (poll(fds, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const auto& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    result.exitCode = ReapWithin(pid, std::max(left, std::chrono::milliseconds(100)));
    return result;
}

Child::Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
             int stdinFd) {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> copy = args;
    std::vector<char*> argv = Argv(copy);
    std::vector<std::string> envCopy = env;
    pid_ = fork();
    if (pid_ == 0) {
        for (auto& setting : envCopy) putenv(setting.data());
        const int in = stdinFd >= 0 ? stdinFd : open("/dev/null", O_RDONLY);
        dup2(in, 0);
        if (stdinFd >= 0) dup2(stdinFd, 1);
        dup2(err[1], 2);
        execv(argv[0], argv.data());
        _exit(126);
    }
    close(err[1]);
    err_ = err[0];
}

Child::~Child() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) close(err_);
}

std::string Child::ReadErrLine(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (pending_.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd fd = {err_, POLLIN, 0};
        if (poll(&fd, 1, 50) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(err_, buffer, sizeof buffer);
        if (n <= 0) break;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t end = pending_.find('\n');
    if (end == std::string::npos) return {};
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return line;
}

int Child::Wait(std::chrono::milliseconds limit) {
    const int code = ReapWithin(pid_, limit);
    pid_ = -1;
    return code;
}

std::string WaitErrLine(Child& child, const std::string& text, std::chrono::milliseconds limit,
                        std::vector<std::string>& seen) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        std::string line = child.ReadErrLine(std::chrono::milliseconds(50));
        if (line.empty()) continue;
        seen.push_back(line);
        if (line.find(text) != std::string::npos) return line;
    }
    return {};
}

std::uint16_t ListeningPort(const std::string& logLine) {
    const std::size_t at = logLine.rfind(" port ");
    if (logLine.find("listening on ") == std::string::npos || at == std::string::npos) return 0;
    return static_cast<std::uint16_t>(std::stoul(logLine.substr(at + 6)));
}

bool ErrLineLogged(Child& child, const std::string& text, std::chrono::milliseconds limit,
                   std::vector<std::string>& seen) {
    const bool already = std::any_of(seen.begin(), seen.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
    return already || !WaitErrLine(child, text, limit, seen).empty();
}

void SendAll(int socket, const std::string& bytes) {
    std::size_t done = 0;
    while (socket >= 0 && done < bytes.size()) {
        const ssize_t n = send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::size_t Flood(int socket, const std::string& bytes, std::chrono::milliseconds span) {
    const int flags = fcntl(socket, F_GETFL);
    fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    std::size_t sent = 0;
    const auto deadline = Clock::now() + span;
    auto lastProgress = Clock::now();
    while (Clock::now() < deadline && Clock::now() - lastProgress < std::chrono::seconds(1)) {
        const ssize_t n = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            lastProgress = Clock::now();
        } else if (n < 0 && errno != EAGAIN) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    fcntl(socket, F_SETFL, flags);
    return sent;
}

long ProcStatusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

long ProcessorTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // After the name in parentheses: state, then ten fields, then utime and stime.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    for (int i = 0; i < 11; ++i) fields >> field;
    long user = 0;
    long system = 0;
    fields >> user >> system;
    return user + system;
}

int OpenDescriptors(pid_t pid) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        ++count;
    }
    return count;
}

std::string Children(pid_t pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    std::string list;
    std::getline(children, list);
    return list;
}

std::string SessionMembers(pid_t session) {
    std::string members;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid pgrp session ...: the name may hold anything but ends at the
        // last parenthesis.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 1));
        std::string state;
        long parent = 0;
        long group = 0;
        long sessionOf = 0;
        fields >> state >> parent >> group >> sessionOf;
        // A zombie has ended already; only its parent's wait is missing.
        if (fields && sessionOf == session && state != "Z") {
            members += (members.empty() ? "" : " ") + entry.path().filename().string();
        }
    }
    return members;
}

std::string ChildrenLeft(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string left = Children(pid);
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = Children(pid);
    }
    return left;
}

}  // namespace toolstest
