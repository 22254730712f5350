// Host signals. A handler only sets a flag; the machine turns it into its effect at the
// next platform call. Faults that kill the program put the terminal back first.
#pragma once

#include <csignal>

namespace host {

struct SignalFlags {
    volatile std::sig_atomic_t hangUp = 0;     // SIGHUP
    volatile std::sig_atomic_t terminate = 0;  // SIGTERM, SIGINT
    volatile std::sig_atomic_t resized = 0;    // SIGWINCH
};

SignalFlags& Signals();

// Installs the handlers (SIGPIPE ignored: a closed peer shows as a failed write).
void InstallSignalHandlers();
// Puts back what was installed before.
void RemoveSignalHandlers();

}  // namespace host
