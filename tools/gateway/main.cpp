// mervano-telnetd: the caller gateway. A small board of its own: callers come by telnet, SSH or
// a web page (or, with --inetd, one at a time from inetd or systemd), or are linked in by boards
// over rlogin, and each gets a node and the door. main() is the start-up in the order it must
// happen: /dev/null on any standard descriptor that is closed, read the options, take the
// inetd connection, check the setup, listen while still root, drop privileges, open the log,
// run (where the SSH host key is read, or made, by the user the gateway has become).
#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "base/program_path.h"
#include "base/standard_descriptors.h"
#include "base/sysop_log.h"
#include "tools/common/events/loop.h"
#include "tools/common/nodes/door_process.h"
#include "tools/gateway/core/door_environment.h"
#include "tools/gateway/core/gateway.h"
#include "tools/gateway/core/listen_address.h"
#include "tools/gateway/core/log.h"
#include "tools/gateway/core/options.h"
#include "tools/gateway/core/privileges.h"
#include "tools/gateway/core/socket_acceptor.h"
#include "tools/gateway/rlogin/server.h"
#include "tools/gateway/ssh/front.h"
#include "tools/gateway/telnet/caller.h"
#include "tools/gateway/web/front.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int BadUsage = 2;
constexpr int CannotRun = 1;

// A start-up step that cannot go on: the sysop's line, and the exit status it ends with.
class StartFailure : public std::runtime_error {
  public:
    StartFailure(int status, const std::string& line) : std::runtime_error(line), status_(status) {}
    int Status() const { return status_; }

  private:
    int status_;
};

// What the telnet transport offers every caller: the gateway is the caller's first host, so
// it negotiates the options itself, asks for the terminal, and takes a bare LF as Enter (as
// netcat and other raw clients send it).
constexpr tools::TelnetSettings CallerTelnet{
    .offerOptions = true, .askTerminal = true, .bareLfIsEnter = true};

// The connection inetd or systemd (Accept=yes) handed over, if any.
struct InetdCall {
    int connection = -1;
    bool stderrWasTheCaller = false;
};

// The sockets each transport listens on.
struct Listeners {
    std::vector<tools::ListeningSocket> telnet;
    std::vector<tools::ListeningSocket> web;
    std::vector<tools::ListeningSocket> ssh;
    std::vector<tools::ListeningSocket> rlogin;
};

bool IsSocket(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// inetd and systemd hand over the connection as standard input/output, and often as
// standard error too. The connection moves to a descriptor of its own; the standard ones are
// pointed at /dev/null so nothing stray reaches the caller.
InetdCall TakeInetdConnection(tools::GatewayLog& log) {
    InetdCall call;
    if (!IsSocket(STDIN_FILENO)) {
        throw StartFailure(BadUsage, "--inetd: standard input is not a connection");
    }
    call.stderrWasTheCaller = base::SameOpenFile(STDIN_FILENO, STDERR_FILENO);
    // From here on a fault must not reach the caller.
    if (call.stderrWasTheCaller) log.Open(tools::GatewayLog::Target::System);
    call.connection = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const bool moved = call.connection >= 0 && devNull >= 0 && dup2(devNull, STDIN_FILENO) >= 0 &&
                       dup2(devNull, STDOUT_FILENO) >= 0 &&
                       (!call.stderrWasTheCaller || dup2(devNull, STDERR_FILENO) >= 0);
    const int error = errno;
    if (devNull > STDERR_FILENO) close(devNull);
    if (!moved) {
        throw StartFailure(CannotRun, std::string("--inetd: cannot take the connection: ") +
                                          std::strerror(error) +
                                          "; check the service's descriptor limit");
    }
    return call;
}

// The door program the gateway will run; what it needs is there, or the sysop is told.
fs::path CheckSetup(const tools::TelnetdOptions& options) {
    fs::path door = options.call.doorBinary.empty() ? base::BesideThisProgram("mervano")
                                                    : fs::absolute(options.call.doorBinary);
    if (access(door.c_str(), X_OK) != 0) {
        throw StartFailure(BadUsage, "door program " + door.string() + ": " + std::strerror(errno) +
                                         "; give its path with --door-binary");
    }
    if (options.web && !tools::WebBuiltIn()) {
        throw StartFailure(BadUsage,
                           "--web: this mervano-telnetd was built without the web terminal "
                           "(CMake option MERVANO_WEB)");
    }
    if (!options.ssh.empty() && !tools::SshBuiltIn()) {
        throw StartFailure(BadUsage,
                           "--ssh: this mervano-telnetd was built without SSH (CMake option "
                           "MERVANO_SSH)");
    }
    std::error_code status;
    if (!fs::is_directory(options.call.doorDir, status)) {
        throw StartFailure(BadUsage,
                           "door directory " + options.call.doorDir.string() + " not found");
    }
    return door;
}

void ListenFor(const tools::ListenSpec& spec, std::vector<tools::ListeningSocket>& sockets) {
    for (const tools::ListeningSocket& socket : tools::ListenAt(spec)) {
        tools::SetCallerBuffers(socket.fd);
        sockets.push_back(socket);
    }
}

// A transport's ports: each at its own address, or, given without one, where telnet listens.
void ListenOnPorts(const std::vector<tools::ListenSpec>& ports,
                   const std::vector<tools::ListenSpec>& telnet,
                   std::vector<tools::ListeningSocket>& sockets) {
    for (const tools::ListenSpec& port : ports) {
        if (!port.host.empty()) {
            ListenFor(port, sockets);
            continue;
        }
        for (const tools::ListenSpec& at : telnet) ListenFor({at.host, port.port}, sockets);
    }
}

// The listening sockets, made while the gateway may still be root (a port below 1024).
Listeners Listen(const tools::TelnetdOptions& options) {
    Listeners listeners;
    if (options.inetd) return listeners;
    std::vector<tools::ListenSpec> telnet;
    try {
        for (const std::string& text :
             options.listen.empty() ? std::vector<std::string>{"127.0.0.1"} : options.listen) {
            telnet.push_back(tools::ParseListenSpec(text, options.port));
        }
    } catch (const tools::ListenSpecError& fault) {
        throw StartFailure(BadUsage, fault.what());
    }
    try {
        for (const tools::ListenSpec& spec : telnet) ListenFor(spec, listeners.telnet);
        if (options.web) {
            ListenOnPorts({{options.webAddress, options.webPort}}, telnet, listeners.web);
        }
        ListenOnPorts(options.ssh, telnet, listeners.ssh);
        ListenOnPorts(options.rlogin, telnet, listeners.rlogin);
    } catch (const std::exception& fault) {
        throw StartFailure(CannotRun, fault.what());
    }
    return listeners;
}

// What a request's Host may name besides the address it came in at: the sysop's names, and
// where the web port was told to listen (a host name there is the gateway's own).
std::vector<std::string> WebHostNames(const tools::TelnetdOptions& options) {
    std::vector<std::string> names = options.webHosts;
    if (!options.webAddress.empty()) {
        names.push_back(options.webAddress);
        return names;
    }
    for (const std::string& text : options.listen) {
        try {
            names.push_back(tools::ParseListenSpec(text, options.port).host);
        } catch (const tools::ListenSpecError&) {
            // Not reached: Listen refused it at start-up.
        }
    }
    return names;
}

// The user the gateway became, if it was told one.
std::optional<tools::UserAccount> DropPrivileges(const tools::TelnetdOptions& options) {
    if (options.user.empty()) return std::nullopt;
    try {
        return tools::BecomeUser(options.user);
    } catch (const std::exception& fault) {
        throw StartFailure(CannotRun, fault.what());
    }
}

// The log as the sysop chose it, and its first lines: where callers are awaited.
void OpenLog(const tools::TelnetdOptions& options, const InetdCall& inetd,
             const Listeners& listeners, tools::GatewayLog& log) {
    using Target = tools::GatewayLog::Target;
    const Target target = !options.logFile.empty()                     ? Target::File
                          : options.syslog || inetd.stderrWasTheCaller ? Target::System
                                                                       : Target::StandardError;
    try {
        log.Open(target, options.logFile);
    } catch (const std::runtime_error& fault) {
        throw StartFailure(CannotRun, fault.what());
    }
    const std::pair<const char*, const std::vector<tools::ListeningSocket>*> ports[] = {
        {"listening", &listeners.telnet},
        {"SSH", &listeners.ssh},
        {"rlogin for boards", &listeners.rlogin}};
    for (const auto& [what, sockets] : ports) {
        for (const tools::ListeningSocket& socket : *sockets) {
            log.Event(std::string(what) + " on " + socket.address + " port " +
                      std::to_string(socket.port));
        }
    }
    for (const tools::ListeningSocket& socket : listeners.web) {
        const bool v6 = socket.address.find(':') != std::string::npos;
        log.Event("web page at http://" + (v6 ? "[" + socket.address + "]" : socket.address) + ":" +
                  std::to_string(socket.port) + "/");
    }
    if (options.user.empty() && geteuid() == 0) {
        log.Warning(
            "running as root without --user: every caller's door runs as root too; give the "
            "doors a user of their own with --user NAME (or User= in the service's unit)");
    }
}

// Which gateway its doors run under, as the sysop's console shows it: where it listens (or
// "inetd").
std::string GatewayName(const Listeners& listeners, const InetdCall& inetd) {
    std::string name = inetd.connection >= 0 ? "inetd" : "";
    const auto add = [&name](const char* transport,
                             const std::vector<tools::ListeningSocket>& sockets) {
        if (sockets.empty()) return;
        name += (name.empty() ? "" : ", ") + std::string(transport);
        for (const tools::ListeningSocket& socket : sockets) {
            const bool v6 = socket.address.find(':') != std::string::npos;
            name += " " + (v6 ? "[" + socket.address + "]" : socket.address) + ":" +
                    std::to_string(socket.port);
        }
    };
    add("telnet", listeners.telnet);
    add("web", listeners.web);
    add("ssh", listeners.ssh);
    add("rlogin", listeners.rlogin);
    return name;
}

// What every call is given, the node directory made when it is missing.
tools::GatewaySettings SettingsFor(const tools::TelnetdOptions& options, const fs::path& door,
                                   const std::optional<tools::UserAccount>& user,
                                   const std::string& gatewayName, const tools::GatewayLog& log) {
    tools::GatewaySettings settings;
    settings.call = options.call;
    settings.call.doorEnvironment = tools::DoorBaseEnvironment(
        tools::DoorProcess::InheritedEnvironment(), user ? &*user : nullptr, gatewayName);
    settings.call.doorDir = fs::absolute(options.call.doorDir);
    settings.call.doorBinary = door;
    settings.call.doorErrFd =
        log.Where() == tools::GatewayLog::Target::StandardError ? STDERR_FILENO : -1;
    settings.nodeRoot =
        fs::absolute(options.nodeRoot.empty() ? options.call.doorDir : options.nodeRoot);
    std::error_code status;
    if (!fs::is_directory(settings.nodeRoot, status) &&
        !fs::create_directories(settings.nodeRoot, status)) {
        throw StartFailure(CannotRun, "cannot make the node directory " +
                                          settings.nodeRoot.string() + ": " + status.message() +
                                          "; give a writable one with --node-dir");
    }
    settings.nodes = static_cast<int>(options.nodes);
    settings.perAddress = static_cast<int>(options.perAddress);
    settings.perNetwork = options.perNetwork;
    return settings;
}

// The signals the gateway acts on arrive as readable bytes on a descriptor, between two
// rounds of the loop: no handler runs in the middle of anything. Made before the first
// socket, so that a SIGTERM during start-up waits for the loop too.
int SignalDescriptor() {
    sigset_t handled;
    sigemptyset(&handled);
    for (const int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&handled, sig);
    const bool blocked =
        sigprocmask(SIG_BLOCK, &handled, nullptr) == 0 && signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    const int fd = blocked ? signalfd(-1, &handled, SFD_NONBLOCK | SFD_CLOEXEC) : -1;
    if (fd < 0) {
        throw StartFailure(CannotRun,
                           std::string("cannot watch for signals: ") + std::strerror(errno));
    }
    return fd;
}

// --ssh-fingerprint: the host key's fingerprint on standard output, as ssh-keygen -l shows it.
int PrintFingerprint(const fs::path& hostKey, tools::GatewayLog& log) {
    try {
        std::cout << tools::SshFingerprint(hostKey) << std::endl;
        return std::cout ? 0 : CannotRun;
    } catch (const std::exception& fault) {
        log.Fault(fault.what());
        return CannotRun;
    }
}

// The transports taking callers, each on its listening sockets.
struct Transports {
    std::optional<tools::SocketAcceptor> telnet;
    std::unique_ptr<tools::WebFront> web;
    std::unique_ptr<tools::SshFront> ssh;
    std::optional<tools::RloginServer> rlogin;

    // No new callers from here on.
    void Stop() {
        if (telnet) telnet->Stop();
        if (web) web->Stop();
        if (ssh) ssh->Stop();
        if (rlogin) rlogin->Stop();
    }
};

std::unique_ptr<tools::CallerLink> TelnetCallerOn(tools::EventLoop& loop, int fd) {
    return std::make_unique<tools::TelnetCaller>(loop, fd, tools::PeerOf(fd, "telnet"),
                                                 CallerTelnet);
}

// Every transport the sysop asked for, each handing its callers to `admit`. Here, after
// --user, so that what one makes on its first start (the SSH host key) belongs to the user
// that reads it at every start.
void StartTransports(Transports& transports, const tools::TelnetdOptions& options,
                     const tools::GatewaySettings& settings, Listeners listeners,
                     tools::EventLoop& loop, const tools::GatewayLog& log,
                     const tools::CallerArrival& admit) {
    transports.telnet.emplace(loop, std::move(listeners.telnet), log,
                              [&loop, admit](int fd) { admit(TelnetCallerOn(loop, fd)); });
    if (!options.rlogin.empty()) {
        tools::RloginSettings boards{options.rloginFrom, options.rloginTags};
        if (boards.from.empty()) boards.from = tools::RloginServer::Loopback();
        transports.rlogin.emplace(loop, std::move(listeners.rlogin), std::move(boards), log, admit);
    }
    try {
        if (options.web) {
            transports.web =
                tools::StartWeb(loop,
                                {std::move(listeners.web), options.webFiles, options.webProxies,
                                 WebHostNames(options), settings.perNetwork},
                                log, admit);
        }
        if (!options.ssh.empty()) {
            transports.ssh =
                tools::StartSsh(loop,
                                {std::move(listeners.ssh), options.sshHostKey,
                                 options.call.loginLimit, settings.perAddress, settings.perNetwork},
                                log, admit);
        }
    } catch (const std::exception& fault) {
        throw StartFailure(CannotRun, fault.what());
    }
}

// The gateway at work: the transports hand their callers to the gateway until it is told to
// stop (or, with --inetd or --sessions, has had its callers) and every call has ended.
int Run(const tools::TelnetdOptions& options, const tools::GatewaySettings& settings,
        Listeners listeners, const InetdCall& inetd, int signals, tools::GatewayLog& log) {
    tools::EventLoop loop;
    tools::Gateway gateway(loop, settings, log);
    Transports transports;
    bool stopping = false;
    const auto stop = [&] {
        if (stopping) return;
        stopping = true;
        transports.Stop();
        gateway.Shutdown();
    };
    loop.Watch(signals, POLLIN, [&](short) {
        signalfd_siginfo info{};
        while (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGCHLD) {
                // The gateway's children are its doors, each reaped by its own call once
                // the call is done with the door's session.
                gateway.CheckDoors();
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
    const tools::CallerArrival admit = [&](std::unique_ptr<tools::CallerLink> link) {
        gateway.Admit(std::move(link));
        if (limited && gateway.Admitted() >= options.sessions) transports.Stop();
    };
    if (inetd.connection >= 0) {
        try {
            tools::PrepareCallerSocket(inetd.connection);
        } catch (const std::system_error& fault) {
            throw StartFailure(CannotRun, std::string("--inetd: ") + fault.what());
        }
        gateway.Admit(TelnetCallerOn(loop, inetd.connection));
    } else {
        StartTransports(transports, options, settings, std::move(listeners), loop, log, admit);
    }
    for (;;) {
        // Everything is driven by descriptors and timers; the bound only keeps a lost
        // wakeup from lasting.
        loop.RunOnce(60s);
        gateway.Sweep();
        // The one inetd call is over once its door has ended and all it sent is handed to
        // the connection: the system sends the rest when the gateway has gone.
        if (inetd.connection >= 0 && gateway.Settled()) break;
        const bool done = stopping || (limited && gateway.Admitted() >= options.sessions);
        if (done && gateway.Idle()) break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tools::GatewayLog log("mervano-telnetd");
    try {
        base::OpenStandardDescriptors();
    } catch (const std::system_error& fault) {
        log.Fault(fault.what());
        return CannotRun;
    }
    tools::TelnetdOptions options;
    const tools::ParsedCommand command =
        tools::ParseTelnetdOptions({argv + 1, argv + argc}, options);
    if (command.action == tools::CommandAction::Error) {
        log.Fault(command.text);
        std::cerr << command.usage << std::endl;
        return BadUsage;
    }
    if (command.action != tools::CommandAction::Run) return tools::PrintAnswer(command);
    if (options.sshFingerprint) return PrintFingerprint(options.sshHostKey, log);
    try {
        const InetdCall inetd = options.inetd ? TakeInetdConnection(log) : InetdCall{};
        const fs::path door = CheckSetup(options);
        const int signals = SignalDescriptor();
        Listeners listeners = Listen(options);
        const std::optional<tools::UserAccount> user = DropPrivileges(options);
        OpenLog(options, inetd, listeners, log);
        const tools::GatewaySettings settings =
            SettingsFor(options, door, user, GatewayName(listeners, inetd), log);
        return Run(options, settings, std::move(listeners), inetd, signals, log);
    } catch (const StartFailure& failure) {
        log.Fault(failure.what());
        return failure.Status();
    } catch (const std::exception& fault) {
        // A fault while running that no call's handler could take: the gateway ends, saying why.
        log.Fault(fault.what());
        return CannotRun;
    }
}
