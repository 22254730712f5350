// Host signals. A handler only sets a flag; the machine turns it into its effect at the
// next platform call. Faults that kill the program put the terminal back first, and run
// the one cleanup the host registered (the console socket's removal).
#pragma once

#include <csignal>

namespace host {

struct SignalFlags {
    volatile std::sig_atomic_t hangUp = 0;     // SIGHUP
    volatile std::sig_atomic_t terminate = 0;  // SIGTERM, SIGINT
    volatile std::sig_atomic_t resized = 0;    // SIGWINCH
    // SIGIO: a console connects, or the consoles' timer wants a look.
    volatile std::sig_atomic_t consoleDue = 0;
};

SignalFlags& Signals();

// Installs the handlers (SIGPIPE ignored: a closed peer shows as a failed write).
void InstallSignalHandlers();
// Puts back what was installed before.
void RemoveSignalHandlers();

// Run by the fault handler after the terminal is put back; async-signal-safe calls only.
// nullptr: nothing.
void SetFaultCleanup(void (*cleanup)());

}  // namespace host
