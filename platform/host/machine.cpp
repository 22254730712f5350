// The host machine put together. At start standard input and output decide what the
// machine shows:
//   - both terminals: the terminal is the local screen (painted) and keyboard (decoded);
//   - otherwise: console output leaves on standard output byte for byte, and standard
//     input is the keyboard (decoded when it is a terminal, one byte a key when not).
// When the FOSSIL driver takes a port, standard input and output become the caller's
// line instead: no local screen, no local keys, nothing else written to standard output;
// the local screen and keyboard are then offered to the sysop's consoles on a socket.
// A serial device on standard input/output has no FOSSIL driver: a 16550A sits at every
// COM address with the device behind it, and the device becomes the caller's line when
// the door's own UART driver opens one of them.
// At the end the terminal is put back, the local screen's last picture is left readable
// in it, and an end that is not a call ending as calls do leaves the sysop one line in the
// system log, and on standard error when that is not the caller's line.
#include "platform/host/machine.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "base/standard_descriptors.h"
#include "base/sysop_log.h"
#include "platform/host/clock.h"
#include "platform/host/console.h"
#include "platform/host/console_place.h"
#include "platform/host/console_server.h"
#include "platform/host/end_report.h"
#include "platform/host/files.h"
#include "platform/host/keyboard.h"
#include "platform/host/modem_lines.h"
#include "platform/host/screen_timer.h"
#include "platform/host/serial_line.h"
#include "platform/host/signals.h"
#include "platform/host/stdio_line.h"
#include "platform/host/terminal_mode.h"
#include "platform/host/terminal_screen.h"
#include "platform/host/wiring.h"
#include "platform/hw/hardware.h"
#include "platform/hw/uart_preset.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace host {

namespace {

class HostMachine : public HostHooks {
  public:
    explicit HostMachine(const HostWiring& wiring);
    ~HostMachine() override;
    HostMachine(const HostMachine&) = delete;
    HostMachine& operator=(const HostMachine&) = delete;

    int Run(void (*body)());
    // The terminal back as it was, the last screen left in it, then the sysop's lines.
    void Finish();

    void Flush() override;
    void Poll() override;
    void PortTaken(int fossilPort) override;
    void PortUnanswered(int fossilPort) override { report_.PortUnanswered(fossilPort); }
    void RunErrorRaised(std::uint16_t code) override { report_.RunErrorRaised(code); }

  private:
    void TakeSignals();
    void ScreenDue();
    void WaitForInput(int timeoutMs);
    void WaitForEnd(int timeoutMs);
    bool DelaysPassAtOnce();
    void FitSerialDevice(ModemLines& modem);
    void TakeLine();
    bool ErrIsCallersLine() const;
    void ReportEnd();
    void OfferConsole();
    [[gnu::noinline]] void ServeConsoles();
    void AttendConsoles(const pollfd* fds, int count);
    void HangUpLine();

    int in_;
    int out_;
    int err_;
    std::string logSocket_;
    Machine machine_;
    HostClock clock_;
    EndReport report_;
    HostFileStore files_;
    StdioLine line_;
    std::unique_ptr<DeviceModemLines> deviceModem_;
    std::unique_ptr<SerialDeviceLine> device_;  // a serial device on standard input/output
    std::unique_ptr<ComCable> cables_[5];
    std::unique_ptr<Hardware> hw_;
    std::unique_ptr<HostKeyboard> keys_;
    std::unique_ptr<TerminalScreen> screen_;      // local screen on the terminal
    std::unique_ptr<RedirectedConsole> console_;  // or console bytes on standard output
    ConsoleServer consoles_;                      // the sysop's consoles, on a caller's line
    ScreenTimer screenTimer_;
    bool lineMode_ = false;
    bool consoleOffered_ = false;
    bool finished_ = false;

    static constexpr int DeviceLookMs = 20;
};

HostMachine::HostMachine(const HostWiring& wiring)
    : in_(wiring.inFd),
      out_(wiring.outFd),
      err_(wiring.errFd),
      logSocket_(wiring.logSocket),
      clock_([this](int timeoutMs) { WaitForInput(timeoutMs); },
             [this](int timeoutMs) { WaitForEnd(timeoutMs); }),
      files_(&report_),
      line_(wiring.inFd, wiring.outFd) {
    const StdioWiring decided = DecideWiring(LookAtStdio(in_, out_, wiring.modem != nullptr));
    keys_ = std::make_unique<HostKeyboard>(in_, decided.terminalKeys
                                                    ? HostKeyboard::Source::Terminal
                                                    : HostKeyboard::Source::Redirected);
    SetLeaveFd(out_);
    if (decided.paintedScreen)
        screen_ = std::make_unique<TerminalScreen>(out_, machine_.screen.version);
    else
        console_ = std::make_unique<RedirectedConsole>(out_);

    ModemLines* modem = wiring.modem;
    if (decided.deviceModemLines) {
        deviceModem_ = std::make_unique<DeviceModemLines>(in_);
        modem = deviceModem_.get();
    }

    // Raw from the start: keys must not echo or wait for a line end, whichever mode the
    // drop file then chooses.
    if (decided.serialDevice) {
        MakeRawLine(in_);
        if (out_ != in_) MakeRawLine(out_);
    } else {
        MakeRaw(in_);
        MakeRaw(out_);
    }

    machine_.time = &clock_;
    machine_.keys = keys_.get();
    machine_.files = &files_;
    machine_.console = console_.get();
    machine_.hooks = this;
    if (decided.serialDevice) {
        FitSerialDevice(*modem);
    } else {
        // A FOSSIL driver resident for every port: whichever port the drop file names,
        // the caller is on standard input and output.
        for (FossilPortState& port : machine_.fossil) port.attached = &line_;
    }
    // A caller who stops reading holds the door in a write: its consoles are served
    // meanwhile, and the sysop's hang-up ends the write as a dropped line does.
    const auto serveConsoles = [this] {
        if (Signals().consoleDue != 0) ServeConsoles();
    };
    line_.WhileWriteWaits(serveConsoles);
    if (device_) device_->WhileWriteWaits(serveConsoles);
    clock_.SetCutShort([this] { return DelaysPassAtOnce(); });
    clock_.KeepPending(&machine_);
    SetSignalTarget(&machine_);
    // A signal that came before the handlers knew the machine is looked at first.
    MachineNote(machine_, PendingSignal);
    // Without hardware models every part keeps the pending word: a platform call with
    // nothing pending can skip them. The UART model must see every call.
    if (machine_.hw == nullptr) MachineClear(machine_, PendingEveryCall);
}

void HostMachine::FitSerialDevice(ModemLines& modem) {
    report_.OnSerialDevice();
    device_ = std::make_unique<SerialDeviceLine>(in_, out_, modem);
    hw_ = std::make_unique<Hardware>();
    // The registers as the board software left them: its speed, 8N1, its DTR and RTS; the
    // door leaves the speed as it is.
    const int found = device_->FoundLines();
    const UartPreset preset{BitRateOf(in_), (found & TIOCM_DTR) != 0, (found & TIOCM_RTS) != 0};
    for (int com = 1; com <= 4; ++com) {
        cables_[com] = std::make_unique<ComCable>(*device_, [this] { TakeLine(); });
        PresetUart(hw_->FitUart(com, UartKind::Ns16550A, cables_[com].get()), preset);
        cables_[com]->Arm();
    }
    machine_.hw = hw_.get();
}

void HostMachine::TakeLine() {
    PortTaken(-1);
}

HostMachine::~HostMachine() {
    SetSignalTarget(nullptr);
    screenTimer_.Stop();
    consoles_.Stop();
    if (!finished_) {
        if (screen_) screen_->Stop();
        if (device_) {
            device_->Flush();
            device_->RestoreModemControl();
        }
        RestoreTerminal();
    }
}

void HostMachine::Finish() {
    if (finished_) return;
    finished_ = true;
    screenTimer_.Stop();
    consoles_.Stop();
    if (screen_) screen_->Finish(machine_.screen);
    if (device_) {
        device_->Flush();
        device_->RestoreModemControl();
    }
    RestoreTerminal();
    ReportEnd();
}

// Standard error is the caller's line when it is the same file as the line: under a board
// all three are often one pseudo-terminal. A terminal the door painted its local screen on
// is the sysop's, unless the drop file shows a board put the door there.
bool HostMachine::ErrIsCallersLine() const {
    if (err_ < 0) return true;
    if (!base::SameOpenFile(err_, in_) && !base::SameOpenFile(err_, out_)) return false;
    const bool localShown = (screen_ && screen_->Painting()) || (console_ && console_->Wrote());
    return lineMode_ || !localShown || report_.BoardDropFile();
}

void HostMachine::ReportEnd() {
    char dir[4096] = ".";
    if (::getcwd(dir, sizeof dir) == nullptr) dir[0] = '\0';
    const std::string here = dir;
    const base::SysopLog log("mervano", ErrIsCallersLine() ? -1 : err_, logSocket_);
    for (const std::string& line : {report_.DropFileLine(here), report_.EndLine(here)})
        if (!line.empty()) log.Write(base::LogLevel::Error, line);
}

void HostMachine::WaitForInput(int timeoutMs) {
    int fd = keys_->WatchFd();
    int outFd = -1;
    if (lineMode_) {
        fd = device_ ? device_->WatchFd() : line_.WatchFd();
        // A reader of the caller's output that leaves wakes the wait as a hang-up would.
        if (!device_) outFd = line_.WatchOutputFd();
    }
    // Bytes the device line holds come in through the UART, not through the descriptor.
    if (lineMode_ && device_ && device_->InputHeld()) return;
    for (const std::int64_t escape : {keys_->PendingWaitMs(), consoles_.PendingWaitMs()})
        if (escape >= 0 && escape < timeoutMs) timeoutMs = static_cast<int>(escape);
    pollfd fds[2 + ConsoleServer::MostWatched];
    int count = 0;
    if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
    if (outFd >= 0) fds[count++] = pollfd{outFd, 0, 0};
    const int consoles = consoles_.AddWatch(fds + count);
    // With nothing to watch, a plain sleep; a signal ends either at once.
    const int ready = ::poll(count + consoles > 0 ? fds : nullptr,
                             static_cast<nfds_t>(count) + static_cast<nfds_t>(consoles), timeoutMs);
    if (ready > 0 && consoles > 0) AttendConsoles(fds + count, consoles);
    // A wait that ran out on the caller's line has just asked it; whatever else ended the
    // wait, the next test for input looks at once.
    if (ready == 0 && lineMode_ && !device_ && fd >= 0)
        line_.AskedNow();
    else
        line_.Rearm();
    if (device_) device_->Rearm();
}

// Once the caller's line has ended (a hang-up, the end of input, a failed write, an output
// nobody reads) no one can see a wait or answer after it, and the program is running out:
// its delays pass at once, so that it ends within moments whatever it was doing. A
// termination signal ends the program at the next platform call, so no delay either.
bool HostMachine::DelaysPassAtOnce() {
    const SignalFlags& s = Signals();
    if (s.terminate != 0 || (lineMode_ && s.hangUp != 0)) return true;
    return lineMode_ && (device_ ? device_->Gone() : line_.Gone());
}

// A delay: the time passes, unless the caller's line ends meanwhile. The sysop's consoles
// are served meanwhile (their keys wait in the keyboard, a new one is shown the screen).
void HostMachine::WaitForEnd(int timeoutMs) {
    const bool device = lineMode_ && device_;
    // DCD is a modem line, not an event: looked at a few times a second.
    if (device && timeoutMs > DeviceLookMs) timeoutMs = DeviceLookMs;
    pollfd fds[2 + ConsoleServer::MostWatched];
    int count = 0;
    if (lineMode_ && !device) {
        // Data does not end the wait, a hang-up of either direction does.
        if (line_.WatchFd() >= 0) fds[count++] = pollfd{line_.WatchFd(), POLLRDHUP, 0};
        if (line_.WatchOutputFd() >= 0) fds[count++] = pollfd{line_.WatchOutputFd(), 0, 0};
    }
    const int consoles = consoles_.AddWatch(fds + count);
    const int ready = ::poll(count + consoles > 0 ? fds : nullptr,
                             static_cast<nfds_t>(count) + static_cast<nfds_t>(consoles), timeoutMs);
    if (ready > 0 && consoles > 0) AttendConsoles(fds + count, consoles);
    if (device) {
        device_->Carrier();
        return;
    }
    for (int i = 0; i < count && ready > 0; ++i)
        if (fds[i].revents != 0) line_.EndSeen();
}

void HostMachine::Flush() {
    if (lineMode_) {
        // A FOSSIL line is flushed by the machine; the UART's line is the host's to push.
        if (device_) device_->Flush();
        // Offered once the caller's first output is on its way, so that it costs the call's
        // start nothing.
        if (!consoleOffered_ && !ProgramEnding()) {
            consoleOffered_ = true;
            OfferConsole();
        }
        consoles_.Show(machine_.screen);
        return;
    }
    if (console_) console_->Flush();
    if (screen_) {
        screen_->Flush(machine_.screen);
        // The program is about to wait with the screen shown as it is: no timer wakes the
        // wait, and the first call after it starts the timer again.
        if (screen_->Active()) {
            screenTimer_.Stop();
            MachineNote(machine_, PendingScreen);
        }
    }
}

void HostMachine::Poll() {
    constexpr std::uint32_t hostBits = PendingSignal | PendingScreen;
    const std::uint32_t pending = machine_.pending.load(std::memory_order_relaxed) & hostBits;
    if (pending == 0) return;
    // Cleared before the flags are read, so a signal that comes now is seen next time.
    MachineClear(machine_, pending);
    if ((pending & PendingScreen) != 0) ScreenDue();
    if ((pending & PendingSignal) != 0) TakeSignals();
}

// Everything that shows the local screen: the sysop's consoles, and the terminal's painter.
void HostMachine::ScreenDue() {
    if (Signals().consoleDue) ServeConsoles();
    if (!screen_ || lineMode_) return;
    screen_->Tick(machine_.screen);
    if (!screen_->Active()) return;
    if (screenTimer_.Works())
        screenTimer_.Start(TerminalScreen::RepaintMs);
    else
        MachineNote(machine_, PendingScreen);  // no timer: a look at every call
}

void HostMachine::TakeSignals() {
    SignalFlags& s = Signals();
    if (s.hangUp) {
        s.hangUp = 0;
        if (lineMode_)
            HangUpLine();
        else
            s.terminate = 1;  // the sysop's terminal has gone
    }
    if (s.resized) {
        s.resized = 0;
        if (screen_ && !lineMode_) screen_->Resized();
    }
    if (s.terminate && !ProgramEnding()) {
        s.terminate = 0;
        Halt(0);
    }
}

// The caller's carrier drops: on a hang-up signal, or when the sysop hangs up from a console.
void HostMachine::HangUpLine() {
    if (device_)
        device_->HangUp();
    else
        line_.HangUp();
}

void HostMachine::AttendConsoles(const pollfd* fds, int count) {
    consoles_.Attend(fds, count, machine_.screen);
    if (consoles_.TakeHangUp()) HangUpLine();
}

void HostMachine::PortTaken(int fossilPort) {
    (void)fossilPort;
    if (lineMode_) return;
    lineMode_ = true;
    report_.LineTaken();
    keys_->Disconnect();
    if (console_) console_->Disconnect();
    machine_.console = nullptr;
    screenTimer_.Stop();
    if (screen_) screen_->Stop();
}

// Out of line: a door nobody watches pays nothing for its consoles at a platform call.
void HostMachine::ServeConsoles() {
    // Cleared first: a SIGIO that comes meanwhile sets it again.
    Signals().consoleDue = 0;
    consoles_.Serve(machine_.screen);
    if (consoles_.TakeHangUp()) HangUpLine();
}

// A label the door is given by whoever started it, bounded, empty when not given.
std::string EnvironmentLabel(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value).substr(0, ConsoleLabelLimit);
}

void HostMachine::OfferConsole() {
    // The node and the door directory are read from the working directory, as the launcher
    // and the gateway make node directories; the gateway and the board from what the gateway
    // puts in the door's environment.
    ConsoleHello who;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr) {
        who.node = NodeOfDirectory(cwd);
        who.directory = DoorDirectoryOf(cwd);
    }
    who.gateway = EnvironmentLabel("MERVANO_GATEWAY");
    who.board = EnvironmentLabel("MERVANO_BOARD");
    std::string why;
    std::string notice;
    const bool started = consoles_.Start(who, why, notice);
    const base::SysopLog log("mervano", ErrIsCallersLine() ? -1 : err_, logSocket_);
    if (!notice.empty()) log.Write(base::LogLevel::Warning, "the sysop's console: " + notice);
    if (started) {
        machine_.keys = &consoles_;
        return;
    }
    log.Write(base::LogLevel::Warning, "the sysop's console is not offered: " + why);
}

int HostMachine::Run(void (*body)()) {
    InstallMachine(&machine_);
    const int code = RunProgram(body);
    // What the UART still holds in its FIFO leaves as the chip would send it.
    if (hw_) hw_->Settle();
    MachineFlush();
    InstallMachine(nullptr);
    return code;
}

}  // namespace

}  // namespace host

int RunOnHost(void (*body)()) {
    return RunOnHost(HostWiring{}, body);
}

int RunOnHost(const HostWiring& wiring, void (*body)()) {
    // Before anything is opened: a descriptor of the door's own never stands in for a
    // standard one a board left closed (a drop file read as the caller's keys).
    try {
        base::OpenStandardDescriptors();
    } catch (const std::system_error& fault) {
        // Standard error may be what is missing: the system log alone hears of it.
        base::SysopLog("mervano", -1, wiring.logSocket)
            .Write(base::LogLevel::Error, std::string(fault.what()) +
                                              "; the door does not start: give it its standard "
                                              "input, output and error, or /dev/null");
        return 0;
    }
    host::InstallSignalHandlers();
    int code = 0;
    try {
        host::HostMachine machine(wiring);
        code = machine.Run(body);
        machine.Finish();
    } catch (...) {
        // Not an end the run time knows: put the terminal back before it goes on.
        host::RestoreTerminal();
        host::RemoveSignalHandlers();
        throw;
    }
    host::RemoveSignalHandlers();
    return code;
}
