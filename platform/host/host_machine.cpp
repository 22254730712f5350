// The host machine put together. At start standard input and output decide what the
// machine shows:
//   - both terminals: the terminal is the local screen (painted) and keyboard (decoded);
//   - otherwise: console output leaves on standard output byte for byte, and standard
//     input is the keyboard (decoded when it is a terminal, one byte a key when not).
// When the FOSSIL driver takes a port, standard input and output become the caller's
// line instead: no local screen, no local keys, nothing else written to standard output.
#include "platform/host/host_machine.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/host/host_clock.h"
#include "platform/host/host_console.h"
#include "platform/host/host_files.h"
#include "platform/host/host_keyboard.h"
#include "platform/host/host_local_screen.h"
#include "platform/host/host_signals.h"
#include "platform/host/host_stdio_line.h"
#include "platform/host/host_terminal.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace host {

namespace {

class HostMachine : public HostHooks {
  public:
    HostMachine();
    ~HostMachine() override;
    HostMachine(const HostMachine&) = delete;
    HostMachine& operator=(const HostMachine&) = delete;

    int Run(void (*body)());

    void Flush() override;
    void Poll() override;
    void PortTaken(int fossilPort) override;

  private:
    void WaitForInput(int timeoutMs);

    Machine machine_;
    HostClock clock_;
    HostFileStore files_;
    StdioLine line_{STDIN_FILENO, STDOUT_FILENO};
    std::unique_ptr<HostKeyboard> keys_;
    std::unique_ptr<TerminalScreen> screen_;      // local screen on the terminal
    std::unique_ptr<RedirectedConsole> console_;  // or console bytes on standard output
    bool lineMode_ = false;
};

HostMachine::HostMachine() : clock_([this](int timeoutMs) { WaitForInput(timeoutMs); }) {
    const bool inTerminal = ::isatty(STDIN_FILENO) != 0;
    const bool outTerminal = ::isatty(STDOUT_FILENO) != 0;
    keys_ =
        std::make_unique<HostKeyboard>(STDIN_FILENO, inTerminal ? HostKeyboard::Source::Terminal
                                                                : HostKeyboard::Source::Redirected);
    if (inTerminal && outTerminal)
        screen_ = std::make_unique<TerminalScreen>(STDOUT_FILENO, machine_.Screen.Version);
    else
        console_ = std::make_unique<RedirectedConsole>(STDOUT_FILENO);

    // Raw from the start: keys must not echo or wait for a line end, whichever mode the
    // drop file then chooses.
    MakeRaw(STDIN_FILENO);
    MakeRaw(STDOUT_FILENO);

    machine_.Time = &clock_;
    machine_.Keys = keys_.get();
    machine_.Files = &files_;
    machine_.Console = console_.get();
    machine_.Host = this;
    // A FOSSIL driver resident for every port: whichever port the drop file names, the
    // caller is on standard input and output.
    for (FossilPortState& port : machine_.Fossil) port.Attached = &line_;
    clock_.SetInterrupt(&Signals().Terminate);
}

HostMachine::~HostMachine() {
    if (screen_) screen_->Stop();
    RestoreTerminal();
}

void HostMachine::WaitForInput(int timeoutMs) {
    const int fd = lineMode_ ? line_.WatchFd() : keys_->WatchFd();
    const std::int64_t escape = keys_->PendingWaitMs();
    if (escape >= 0 && escape < timeoutMs) timeoutMs = static_cast<int>(escape);
    pollfd pfd{fd, POLLIN, 0};
    // With nothing to watch, a plain sleep; a signal ends either at once.
    ::poll(fd >= 0 ? &pfd : nullptr, fd >= 0 ? 1 : 0, timeoutMs);
}

void HostMachine::Flush() {
    if (lineMode_) return;  // the line flushes itself; nothing else is shown
    if (console_) console_->Flush();
    if (screen_) screen_->Flush(machine_.Screen);
}

void HostMachine::Poll() {
    SignalFlags& s = Signals();
    if (s.HangUp) {
        s.HangUp = 0;
        if (lineMode_)
            line_.HangUp();
        else
            s.Terminate = 1;  // the sysop's terminal has gone
    }
    if (s.Resized) {
        s.Resized = 0;
        if (screen_ && !lineMode_) screen_->Resized();
    }
    if (s.Terminate && !ProgramEnding()) {
        s.Terminate = 0;
        Halt(0);
    }
    if (screen_ && !lineMode_) screen_->Tick(machine_.Screen);
}

void HostMachine::PortTaken(int fossilPort) {
    (void)fossilPort;
    if (lineMode_) return;
    lineMode_ = true;
    keys_->Disconnect();
    if (console_) console_->Disconnect();
    machine_.Console = nullptr;
    if (screen_) screen_->Stop();
}

int HostMachine::Run(void (*body)()) {
    InstallMachine(&machine_);
    const int code = RunProgram(body);
    MachineFlush();
    InstallMachine(nullptr);
    return code;
}

}  // namespace

}  // namespace host

int RunOnHost(void (*body)()) {
    host::InstallSignalHandlers();
    int code = 0;
    try {
        host::HostMachine machine;
        code = machine.Run(body);
    } catch (...) {
        // Not an end the run time knows: put the terminal back before it goes on.
        host::RestoreTerminal();
        host::RemoveSignalHandlers();
        throw;
    }
    host::RemoveSignalHandlers();
    return code;
}
