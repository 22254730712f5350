// Host signals. A handler only sets a flag, and a bit of the machine's pending word; the
// machine turns it into its effect at the next platform call. SIGALRM is the screen
// timer's, and SIGIO a console connecting or the consoles' timer: both set PendingScreen,
// the others PendingSignal. SIGVTALRM (StallSignal) sets nothing: it only wakes a write that
// waits for room on the caller's line. Faults that kill the program put the terminal back first,
// and run the one cleanup the host registered (the console socket's removal).
#pragma once

#include <csignal>

struct Machine;

namespace host {

struct SignalFlags {
    volatile std::sig_atomic_t hangUp = 0;     // SIGHUP
    volatile std::sig_atomic_t terminate = 0;  // SIGTERM, SIGINT
    volatile std::sig_atomic_t resized = 0;    // SIGWINCH
    // SIGIO: a console connects, or the consoles' timer wants a look (PendingScreen with it).
    volatile std::sig_atomic_t consoleDue = 0;
};

SignalFlags& Signals();

// The stall alarm's signal: it interrupts the call it comes in, and is not restarted.
inline constexpr int StallSignal = SIGVTALRM;

// The machine whose pending word the handlers set; nullptr: none.
void SetSignalTarget(Machine* machine);

// Holds back the signals the handlers take, in a program about to run on the host: one that
// comes before InstallSignalHandlers waits for its handler, and one that comes after
// RemoveSignalHandlers is never delivered, so that the program always ends through its own
// exit, whatever its board sends as it ends.
void HoldHandledSignals();
// Installs the handlers (SIGPIPE ignored: a closed peer shows as a failed write), and lets
// through what HoldHandledSignals held back.
void InstallSignalHandlers();
// Puts back what was installed before, the signal mask first.
void RemoveSignalHandlers();
// Whether the handlers are in place (between InstallSignalHandlers and RemoveSignalHandlers).
bool SignalHandlersInstalled();

// Run by the fault handler after the terminal is put back; async-signal-safe calls only.
// nullptr: nothing.
void SetFaultCleanup(void (*cleanup)());

}  // namespace host
