#include "platform/host/signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>

#include "platform/host/terminal_mode.h"
#include "platform/machine.h"

namespace host {

namespace {

SignalFlags Flags;
std::atomic<Machine*> Target{nullptr};
static_assert(std::atomic<Machine*>::is_always_lock_free, "read in signal handlers");

constexpr int FlagSignals[] = {SIGHUP, SIGTERM, SIGINT,  SIGWINCH,
                               SIGIO,  SIGPIPE, SIGALRM, StallSignal};
constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SignalCount =
    sizeof FlagSignals / sizeof FlagSignals[0] + sizeof FaultSignals / sizeof FaultSignals[0];

struct sigaction Previous[SignalCount];
sigset_t PreviousMask;
bool Installed = false;
void (*volatile FaultCleanup)() = nullptr;

void Notify(std::uint32_t bit) {
    if (Machine* m = Target.load(std::memory_order_relaxed)) MachineNote(*m, bit);
}

void OnSignal(int sig) {
    switch (sig) {
        case SIGHUP:
            Flags.hangUp = 1;
            break;
        case SIGTERM:
        case SIGINT:
            Flags.terminate = 1;
            break;
        case SIGWINCH:
            Flags.resized = 1;
            break;
        case SIGIO:
            // A console connects, or the consoles' timer wants a look: the local screen's
            // consumers are due.
            Flags.consoleDue = 1;
            Notify(PendingScreen);
            return;
        case SIGALRM:
            Notify(PendingScreen);
            return;
        default:
            // StallSignal among them: its work is done, the write it came in has returned.
            return;
    }
    // After the flag: the machine clears the bit before it reads the flags.
    Notify(PendingSignal);
}

void OnFault(int sig) {
    RestoreTerminal();
    if (FaultCleanup != nullptr) FaultCleanup();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void Install(int index, int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a signal must end a sleep in poll at once. The screen timer's may
    // come in the middle of any call, and need not end anything.
    action.sa_flags = handler == OnFault ? static_cast<int>(SA_RESETHAND) : 0;
    if (sig == SIGALRM) action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, &Previous[index]);
}

sigset_t FlagSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : FlagSignals) sigaddset(&set, sig);
    return set;
}

}  // namespace

void HoldHandledSignals() {
    const sigset_t held = FlagSignalSet();
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

SignalFlags& Signals() {
    return Flags;
}

void SetSignalTarget(Machine* machine) {
    Target.store(machine, std::memory_order_relaxed);
}

void InstallSignalHandlers() {
    if (Installed) return;
    Flags.hangUp = 0;
    Flags.terminate = 0;
    Flags.resized = 0;
    Flags.consoleDue = 0;
    int i = 0;
    for (int sig : FlagSignals) Install(i++, sig, sig == SIGPIPE ? SIG_IGN : OnSignal);
    for (int sig : FaultSignals) Install(i++, sig, OnFault);
    const sigset_t handled = FlagSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &handled, &PreviousMask);
    Installed = true;
}

bool SignalHandlersInstalled() {
    return Installed;
}

void SetFaultCleanup(void (*cleanup)()) {
    FaultCleanup = cleanup;
}

void RemoveSignalHandlers() {
    if (!Installed) return;
    // Held back again before the handlers go, where they were held before.
    pthread_sigmask(SIG_SETMASK, &PreviousMask, nullptr);
    int i = 0;
    for (int sig : FlagSignals) ::sigaction(sig, &Previous[i++], nullptr);
    for (int sig : FaultSignals) ::sigaction(sig, &Previous[i++], nullptr);
    Installed = false;
}

}  // namespace host
