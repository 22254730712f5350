// mervano-telnetd: the caller gateway. A small board of its own: callers come by telnet
// (or, with --inetd, one at a time from inetd or systemd), each gets a node and the door.
#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "base/program_path.h"
#include "base/sysop_log.h"
#include "tools/common/events/loop.h"
#include "tools/gateway/core/gateway.h"
#include "tools/gateway/core/listen_address.h"
#include "tools/gateway/core/log.h"
#include "tools/gateway/core/options.h"
#include "tools/gateway/core/privileges.h"
#include "tools/gateway/core/socket_acceptor.h"
#include "tools/gateway/telnet/caller.h"
#include "tools/gateway/web/front.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int BadUsage = 2;
constexpr int CannotRun = 1;

// The signals the gateway acts on arrive as readable bytes on a descriptor, between two
// rounds of the loop: no handler runs in the middle of anything.
int SignalDescriptor() {
    sigset_t handled;
    sigemptyset(&handled);
    for (const int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&handled, sig);
    sigprocmask(SIG_BLOCK, &handled, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &handled, SFD_NONBLOCK | SFD_CLOEXEC);
}

bool IsSocket(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// inetd and systemd (Accept=yes) hand over the connection as standard input/output, and
// often as standard error too. The connection moves to a descriptor of its own; the standard
// ones are pointed at /dev/null so nothing stray reaches the caller. Returns -1 when
// standard input is no socket.
int TakeInetdConnection(bool& stderrWasTheCaller) {
    if (!IsSocket(STDIN_FILENO)) return -1;
    stderrWasTheCaller = base::SameOpenFile(STDIN_FILENO, STDERR_FILENO);
    const int connection = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    if (stderrWasTheCaller) dup2(devNull, STDERR_FILENO);
    if (devNull > STDERR_FILENO) close(devNull);
    return connection;
}

}  // namespace

int main(int argc, char** argv) {
    tools::GatewayLog log("mervano-telnetd");
    std::string error;
    tools::TelnetdOptions parsed;
    const tools::ParsedCommand command =
        tools::ParseTelnetdOptions({argv + 1, argv + argc}, parsed);
    if (command.action == tools::CommandAction::Error) {
        log.Fault(command.text);
        std::cerr << command.usage << std::endl;
        return BadUsage;
    }
    if (command.action != tools::CommandAction::Run) return tools::PrintAnswer(command);
    const tools::TelnetdOptions& options = parsed;
    // Under inetd the connection comes first: a fault must not reach the caller.
    bool stderrWasTheCaller = false;
    int inetdConnection = -1;
    if (options.inetd) {
        inetdConnection = TakeInetdConnection(stderrWasTheCaller);
        if (stderrWasTheCaller) log.Open(tools::GatewayLog::Target::System, {}, error);
        if (inetdConnection < 0) {
            log.Fault("--inetd: standard input is not a connection");
            return BadUsage;
        }
    }
    const fs::path door = options.call.doorBinary.empty() ? base::BesideThisProgram("mervano")
                                                          : fs::absolute(options.call.doorBinary);
    if (access(door.c_str(), X_OK) != 0) {
        log.Fault("door program " + door.string() + ": " + std::strerror(errno) +
                  "; give its path with --door-binary");
        return BadUsage;
    }
    if (options.web && !tools::WebBuiltIn()) {
        log.Fault(
            "--web: this mervano-telnetd was built without the web terminal "
            "(CMake option MERVANO_WEB)");
        return BadUsage;
    }
    std::error_code status;
    if (!fs::is_directory(options.call.doorDir, status)) {
        log.Fault("door directory " + options.call.doorDir.string() + " not found");
        return BadUsage;
    }

    // From here on a signal waits for the loop (SIGHUP and SIGTERM included).
    const int signals = SignalDescriptor();

    // The listening sockets, while we may still be root.
    std::vector<tools::ListeningSocket> sockets;
    std::vector<tools::ListeningSocket> webSockets;
    if (!options.inetd) {
        try {
            const std::vector<std::string> listen =
                options.listen.empty() ? std::vector<std::string>{"127.0.0.1"} : options.listen;
            for (const std::string& text : listen) {
                tools::ListenSpec spec;
                if (!tools::ParseListenSpec(text, options.port, spec, error)) {
                    log.Fault(error);
                    return BadUsage;
                }
                for (tools::ListeningSocket& socket : tools::ListenAt(spec)) {
                    tools::SetCallerBuffers(socket.fd);
                    sockets.push_back(socket);
                }
                if (!options.web || !options.webAddress.empty()) continue;
                spec.port = options.webPort;  // the web port where telnet listens
                for (tools::ListeningSocket& socket : tools::ListenAt(spec)) {
                    tools::SetCallerBuffers(socket.fd);
                    webSockets.push_back(socket);
                }
            }
            if (options.web && !options.webAddress.empty()) {
                for (tools::ListeningSocket& socket :
                     tools::ListenAt({options.webAddress, options.webPort})) {
                    tools::SetCallerBuffers(socket.fd);
                    webSockets.push_back(socket);
                }
            }
        } catch (const std::exception& fault) {
            log.Fault(fault.what());
            return CannotRun;
        }
    }
    if (!options.user.empty()) {
        try {
            tools::BecomeUser(options.user);
        } catch (const std::exception& fault) {
            log.Fault(fault.what());
            return CannotRun;
        }
    }
    using Target = tools::GatewayLog::Target;
    const Target target = !options.logFile.empty()               ? Target::File
                          : options.syslog || stderrWasTheCaller ? Target::System
                                                                 : Target::StandardError;
    if (!log.Open(target, options.logFile, error)) {
        log.Fault(error);
        return CannotRun;
    }
    for (const tools::ListeningSocket& socket : sockets) {
        log.Event("listening on " + socket.address + " port " + std::to_string(socket.port));
    }
    for (const tools::ListeningSocket& socket : webSockets) {
        const bool v6 = socket.address.find(':') != std::string::npos;
        log.Event("web page at http://" + (v6 ? "[" + socket.address + "]" : socket.address) + ":" +
                  std::to_string(socket.port) + "/");
    }

    tools::GatewaySettings settings;
    settings.call = options.call;
    settings.call.doorDir = fs::absolute(options.call.doorDir);
    settings.call.doorBinary = door;
    settings.call.doorErrFd = target == Target::StandardError ? STDERR_FILENO : -1;
    settings.nodeRoot =
        fs::absolute(options.nodeRoot.empty() ? options.call.doorDir : options.nodeRoot);
    if (!fs::is_directory(settings.nodeRoot, status) &&
        !fs::create_directories(settings.nodeRoot, status)) {
        log.Fault("cannot make the node directory " + settings.nodeRoot.string() + ": " +
                  status.message() + "; give a writable one with --node-dir");
        return CannotRun;
    }
    settings.nodes = static_cast<int>(options.nodes);
    settings.perAddress = static_cast<int>(options.perAddress);
    const tools::TelnetSettings telnet{true, true, true};

    tools::EventLoop loop;
    tools::Gateway gateway(loop, settings, log);
    std::optional<tools::SocketAcceptor> acceptor;
    std::unique_ptr<tools::WebFront> web;
    const auto stopAccepting = [&] {
        if (acceptor) acceptor->Stop();
        if (web) web->Stop();
    };
    bool stopping = false;
    const auto stop = [&] {
        if (stopping) return;
        stopping = true;
        stopAccepting();
        gateway.Shutdown();
    };
    loop.Watch(signals, POLLIN, [&](short) {
        signalfd_siginfo info{};
        while (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGCHLD) {
                int childStatus = 0;
                pid_t pid = 0;
                while ((pid = waitpid(-1, &childStatus, WNOHANG)) > 0) {
                    gateway.ChildExited(pid, childStatus);
                }
            } else if (info.ssi_signo == SIGHUP) {
                log.Reopen();
                log.Event("log reopened");
            } else {
                log.Event(std::string("stopping on ") +
                          strsignal(static_cast<int>(info.ssi_signo)));
                stop();
            }
        }
    });

    const bool limited = options.sessions > 0;
    const auto admit = [&](std::unique_ptr<tools::CallerLink> link) {
        gateway.Admit(std::move(link));
        if (limited && gateway.Admitted() >= options.sessions) stopAccepting();
    };
    if (inetdConnection >= 0) {
        tools::PrepareCallerSocket(inetdConnection);
        gateway.Admit(std::make_unique<tools::TelnetCaller>(
            loop, inetdConnection, tools::PeerOf(inetdConnection, "telnet"), telnet));
    } else {
        acceptor.emplace(loop, std::move(sockets), log, [&](int fd) {
            admit(std::make_unique<tools::TelnetCaller>(loop, fd, tools::PeerOf(fd, "telnet"),
                                                        telnet));
        });
        if (options.web) {
            try {
                web = tools::StartWeb(loop,
                                      {std::move(webSockets), options.webFiles, options.webProxies},
                                      log, admit);
            } catch (const std::exception& fault) {
                log.Fault(fault.what());
                return CannotRun;
            }
        }
    }
    for (;;) {
        // Everything is driven by descriptors and timers; the bound only keeps a lost
        // wakeup from lasting.
        loop.RunOnce(60s);
        gateway.Sweep();
        const bool done =
            stopping || inetdConnection >= 0 || (limited && gateway.Admitted() >= options.sessions);
        if (done && gateway.Idle()) break;
    }
    return 0;
}
