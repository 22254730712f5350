// Helpers for the tools' tests: scratch directories, files, and child programs with their
// output captured, every wait bounded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace toolstest {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& content);
// Everything `fd` gives until its end (or an error), read as it comes.
std::string ReadToEnd(int fd);
std::string ReadFile(const std::filesystem::path& path);
// A shell script, made executable.
void WriteScript(const std::filesystem::path& path, const std::string& body);

struct RunResult {
    int exitCode = -1;  // -1: killed after the time limit
    std::string out;
    std::string err;
};

// A stand-in for the system log: a datagram socket bound at `path`, as journald and rsyslog
// listen on /dev/log.
class LogSocket {
  public:
    explicit LogSocket(const std::filesystem::path& path);
    ~LogSocket();
    LogSocket(const LogSocket&) = delete;
    LogSocket& operator=(const LogSocket&) = delete;
    bool Bound() const { return bound_; }
    // The next record, or empty after `within`.
    std::string Next(std::chrono::milliseconds within = std::chrono::seconds(1));

  private:
    int fd_ = -1;
    bool bound_ = false;
};

// A TCP socket listening on 127.0.0.1 at a free port, which it puts in `port`; -1 on failure.
int ListenOnLoopback(std::uint16_t& port);

// A TCP connection to `address` (IPv4 or IPv6, numeric) at `port`, from `source` when given
// (another loopback address, say), with a receive buffer fixed at `receiveBuffer` when that is
// above 0; -1 when it cannot be made.
int ConnectTcp(std::uint16_t port, const char* address = "127.0.0.1", const char* source = nullptr,
               int receiveBuffer = 0);

// Sends all of `bytes` on the connected `socket`, waiting as it must; stops short when the
// connection fails (a peer that has gone is no SIGPIPE for the test).
void SendAll(int socket, const std::string& bytes);

// Runs `args` with standard input `stdinFd` (-1: /dev/null), output and errors captured.
RunResult RunTool(const std::vector<std::string>& args, int stdinFd = -1,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));

// A program left running; its standard error is read line by line.
class Child {
  public:
    // `stdinFd` becomes its standard input and output (-1: /dev/null in, output untouched).
    explicit Child(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                   int stdinFd = -1);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // The next line of standard error, or empty after `limit`.
    std::string ReadErrLine(std::chrono::milliseconds limit);
    // The exit code once it ends within `limit`, -1 otherwise (it is then killed).
    int Wait(std::chrono::milliseconds limit);
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int err_ = -1;
    std::string pending_;
};

// The next line of `child`'s standard error holding `text`, or empty after `limit`; every
// line read is appended to `seen`.
std::string WaitErrLine(Child& child, const std::string& text, std::chrono::milliseconds limit,
                        std::vector<std::string>& seen);
// Whether a line holding `text` is in `seen` already or comes on `child`'s standard error
// within `limit`.
bool ErrLineLogged(Child& child, const std::string& text, std::chrono::milliseconds limit,
                   std::vector<std::string>& seen);

// The port in the gateway's "listening on ADDRESS port N" line; 0 when there is none.
std::uint16_t ListeningPort(const std::string& logLine);

// `options` with `more` after them (a gateway's command line and a case's own).
inline std::vector<std::string> With(std::vector<std::string> options,
                                     const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// What a caller beyond the gateway's limits receives, whatever the transport: every node
// taken, or the calls its address may have.
inline constexpr const char* BusyLine = "All lines are busy - please call again later.\r\n";
inline constexpr const char* AddressBusyLine =
    "This address already has its calls - please call again later.\r\n";
// What every caller is told when the gateway is stopped.
inline constexpr const char* Goodbye = "\r\nThe system is going down - goodbye.\r\n";

// Sends `bytes` on `socket` again and again without reading, for `span` or until the socket
// has taken nothing for a second; returns how much it took.
std::size_t Flood(int socket, const std::string& bytes, std::chrono::milliseconds span);

// A process's own figures from /proc, for checks against unbounded growth, busy loops and
// leaks: a field of /proc/PID/status in kB (VmRSS, VmHWM; -1 when absent), its processor
// time, its open descriptors, and its children's process ids, blank-separated (empty: none).
long ProcStatusKb(pid_t pid, const std::string& field);
// The processor time it has used so far (user and system), in clock ticks.
long ProcessorTicks(pid_t pid);
int OpenDescriptors(pid_t pid);
std::string Children(pid_t pid);
// The processes of session `session` (a door's: its process id) still running,
// blank-separated.
std::string SessionMembers(pid_t session);
// Its children still running once they have had `limit` to end (a gateway's doors after
// their callers went); empty: none.
std::string ChildrenLeft(pid_t pid, std::chrono::milliseconds limit);

}  // namespace toolstest
