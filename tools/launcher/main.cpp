// mervano-launch: starts the door for one call from the drop file a Linux board wrote.
// Whatever stops it leaves the sysop one line (system log, and standard error when that is
// not the caller's line) and the caller one line saying the door is not available.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "base/program_path.h"
#include "base/standard_descriptors.h"
#include "base/sysop_log.h"
#include "tools/common/dropfile/reader.h"
#include "tools/common/nodes/directory.h"
#include "tools/common/nodes/door_sys_writer.h"
#include "tools/launcher/advice.h"
#include "tools/launcher/board_connection.h"
#include "tools/launcher/caller_line.h"
#include "tools/launcher/options.h"
#if MERVANO_LAUNCH_TELNET
#include <sys/wait.h>

#include "tools/common/nodes/door_process.h"
#include "tools/launcher/telnet_relay.h"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int BadCall = 2;
constexpr int CannotStart = 127;

// What failed, and what to do about it where the launcher found something to say.
std::string With(const std::string& line, const std::string& advice) {
    return advice.empty() ? line : line + "; " + advice;
}

#if MERVANO_LAUNCH_TELNET
tools::RelaySignals Relayed;

void OnRelaySignal(int sig) {
    if (sig == SIGHUP) Relayed.hangUp = 1;
    if (sig == SIGTERM || sig == SIGINT) Relayed.terminate = 1;
    // SIGCHLD only ends the relay's wait: the door has ended.
}

// std::system_error when the handlers cannot be put in place.
void InstallRelaySignals() {
    struct sigaction action {};
    action.sa_handler = OnRelaySignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a signal ends the relay's wait in poll at once.
    for (const int sig : {SIGHUP, SIGTERM, SIGINT, SIGCHLD}) {
        if (sigaction(sig, &action, nullptr) != 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "cannot take the signals of the telnet layer");
        }
    }
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return CannotStart;
}
#endif

class Launch {
  public:
    explicit Launch(const tools::LaunchOptions& options)
        : options_(options), log_("mervano-launch", STDERR_FILENO, options.syslogSocket) {}

    // The launch, and the sysop's and the caller's lines for whatever stops it.
    int Run();

  private:
    int Steps();
    // The caller's line is where it now is: standard error is the sysop's only if it is not
    // that line.
    void LineSettled() { log_.SetErrFd(tools::ErrorsReachCaller(line_) ? -1 : STDERR_FILENO); }
    int Fail(int code, const std::string& message) {
        log_.Write(base::LogLevel::Error, message);
        tools::TellCallerUnavailable(line_);
        return code;
    }

#if MERVANO_LAUNCH_TELNET
    int RunTelnet(const tools::NodeDirectory& node, const fs::path& door);
#endif

    const tools::LaunchOptions& options_;
    base::SysopLog log_;
    tools::CallerLine line_;
    bool handedSocket_ = false;  // DOOR32.SYS's telnet line, handed down by the board
};

#if MERVANO_LAUNCH_TELNET
// The launcher stays for the call, the telnet layer between the caller and the door.
int Launch::RunTelnet(const tools::NodeDirectory& node, const fs::path& door) {
    std::unique_ptr<tools::DoorProcess> process;
    try {
        InstallRelaySignals();
        process = std::make_unique<tools::DoorProcess>(door, node.Fd(), log_.ErrFd());
    } catch (const std::system_error& fault) {
        return Fail(CannotStart, "cannot start " + door.string() + ": " + fault.what());
    }
    tools::TelnetSettings settings;
    // The board has spoken telnet with the caller before the door: it is not offered anew.
    settings.offerOptions = !handedSocket_ && options_.connect.empty();
    settings.askTerminal = false;
    try {
        return ExitCodeOf(tools::RelayTelnetCall(line_, *process, settings, Relayed));
    } catch (const std::system_error& fault) {
        // The door is ended with the relay: the caller's line is the board's again.
        log_.Write(base::LogLevel::Error, std::string("the telnet layer stopped: ") + fault.what());
        return CannotStart;
    }
}
#endif

int Launch::Run() {
    try {
        return Steps();
    } catch (const std::exception& fault) {
        // What no step foresaw (no memory, a working directory removed meanwhile) ends the
        // launch as a step's fault does, never as an abort.
        return Fail(CannotStart, std::string("the launch stopped: ") + fault.what());
    }
}

int Launch::Steps() {
    if (!options_.connect.empty()) {
        try {
            const int board = tools::ConnectToBoard(options_.connect);
            line_ = tools::CallerLine{board, board};
        } catch (const tools::BoardConnectionError& fault) {
            // No line to the caller: the board shows its own end of the call.
            LineSettled();
            log_.Write(base::LogLevel::Error,
                       With(fault.what(),
                            "give --connect the address the board listens on for this call "
                            "(ENiGMA\xC2\xBD 127.0.0.1:{srvPort}, WWIV 127.0.0.1:%Z)"));
            return CannotStart;
        }
    }
    LineSettled();

    tools::CallInfo call;
    try {
        call = tools::ReadDropFile(options_.dropFile, options_.preferAlias);
    } catch (const tools::DropFileError& fault) {
        return Fail(BadCall, With(fault.what(), tools::DropFileAdvice(options_.dropFile)));
    }
    // WWIV on Linux hands its caller's telnet socket down with comm type 0 (local): a socket
    // the launcher inherited is the caller's line all the same.
    if (options_.connect.empty() && call.local && call.localHandle > STDERR_FILENO &&
        tools::InheritedSocket(call.localHandle)) {
        call.local = false;
        call.telnet = true;
        call.commHandle = call.localHandle;
        log_.Write(base::LogLevel::Notice,
                   "the drop file says comm type 0 (a local call) but hands over socket " +
                       std::to_string(call.commHandle) +
                       ": taken as the caller's telnet line, as WWIV on Linux means it");
    }
    // Handles 0 to 2 are standard input/output itself (Mystic on Unix writes 1).
    if (options_.connect.empty() && call.commHandle > STDERR_FILENO) {
        if (tools::Inherited(call.commHandle)) {
            line_ = tools::CallerLine{call.commHandle, call.commHandle};
            handedSocket_ = call.telnet;
            LineSettled();
        } else {
            // A board that could not hand its socket down leaves the caller on stdio.
            log_.Write(base::LogLevel::Notice,
                       "comm handle " + std::to_string(call.commHandle) +
                           " of the drop file is not open here; the caller stays on standard "
                           "input/output (if the caller sees nothing, set the board to hand the "
                           "door its socket, or to run it on standard I/O)");
        }
    }

    std::error_code status;
    const std::string doorDirFault = tools::DoorDirectoryAdvice(options_.doorDir);
    if (!doorDirFault.empty() || !fs::is_directory(options_.doorDir, status)) {
        return Fail(BadCall, "door directory " + options_.doorDir.string() + ": " +
                                 (doorDirFault.empty() ? "not found" : doorDirFault));
    }
    const fs::path door = options_.doorBinary.empty() ? base::BesideThisProgram("mervano")
                                                      : fs::absolute(options_.doorBinary);
    if (access(door.c_str(), X_OK) != 0) {
        const std::string why = std::strerror(errno);
        return Fail(CannotStart, With("door program " + door.string() + ": " + why,
                                      tools::DoorProgramAdvice(door)));
    }
    const fs::path nodePath = options_.workDir.empty()
                                  ? options_.doorDir / ("node" + std::to_string(call.node))
                                  : options_.workDir;
    std::optional<tools::NodeDirectory> node;
    try {
        node = options_.workDir.empty() ? tools::NodeDirectory::ForNode(options_.doorDir, call.node)
                                        : tools::NodeDirectory::At(options_.workDir);
        node->LinkDoorFiles(options_.doorDir);
        tools::WriteDoorSys(*node, call);
    } catch (const tools::NodeBusyError& fault) {
        return Fail(CannotStart, fault.what());
    } catch (const tools::NodeDirectoryError& fault) {
        return Fail(CannotStart,
                    With(fault.what(), tools::NodeDirectoryAdvice(nodePath, options_.doorDir)));
    }
    if (fchdir(node->Fd()) != 0) {
        const std::string why = std::strerror(errno);
        return Fail(CannotStart, With("cannot enter " + node->Path().string() + ": " + why,
                                      tools::NodeDirectoryAdvice(nodePath, options_.doorDir)));
    }
    const bool telnet = options_.telnet == tools::TelnetLayer::On ||
                        (options_.telnet == tools::TelnetLayer::Default && handedSocket_);
    if (telnet) {
#if MERVANO_LAUNCH_TELNET
        return RunTelnet(*node, door);
#else
        log_.Write(base::LogLevel::Warning,
                   "this mervano-launch was built without its telnet layer (MERVANO_TELNETD): the "
                   "caller's telnet stream reaches the door as it is; rebuild with libtelnet, "
                   "or give --raw where the board strips telnet itself");
#endif
    }
    try {
        tools::PutOnStandardIo(line_);
        // The lock on the node lasts as long as the door runs.
        node->HoldAcrossExec();
    } catch (const std::runtime_error& fault) {
        return Fail(CannotStart, fault.what());
    }
    char name[] = "mervano";
    char* const doorArgs[] = {name, nullptr};
    execv(door.c_str(), doorArgs);
    const std::string why = std::strerror(errno);
    return Fail(CannotStart,
                With("cannot start " + door.string() + ": " + why, tools::DoorProgramAdvice(door)));
}

// A launch that stops before it has its line: the sysop's line, the caller's, and `code`.
int StopAtStart(const tools::LaunchOptions& options, const std::string& line, int code,
                const std::string& usage = {}) {
    base::SysopLog log("mervano-launch", STDERR_FILENO, options.syslogSocket);
    if (tools::ErrorsReachCaller(tools::CallerLine{})) log.SetErrFd(-1);
    log.Write(base::LogLevel::Error, line);
    if (log.ErrFd() >= 0 && !usage.empty()) std::cerr << usage << std::endl;
    tools::TellCallerUnavailable(tools::CallerLine{});
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    tools::LaunchOptions options;
    try {
        base::OpenStandardDescriptors();
    } catch (const std::system_error& fault) {
        return StopAtStart(options, fault.what(), CannotStart);
    }
    // A caller gone shows as a failed write, never as the end of the launcher.
    if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        return StopAtStart(options, std::string("cannot ignore SIGPIPE: ") + std::strerror(errno),
                           CannotStart);
    }
    const tools::ParsedCommand command =
        tools::ParseLaunchOptions({argv + 1, argv + argc}, options);
    if (command.action == tools::CommandAction::Error) {
        return StopAtStart(options, command.text, BadCall, command.usage);
    }
    if (command.action != tools::CommandAction::Run) return tools::PrintAnswer(command);
    // The door's own lines go where the launcher's go.
    if (setenv("MERVANO_SYSLOG_SOCKET", options.syslogSocket.c_str(), 1) != 0) {
        return StopAtStart(
            options,
            std::string("cannot hand the door the system log's socket: ") + std::strerror(errno),
            CannotStart);
    }
    return Launch(options).Run();
}
