// The PC as a whole: one clock, one keyboard, one local screen, the files of the current
// directory, a FOSSIL driver, the hardware models, and a line or nothing for each COM port.
// The simulated build (tests) and the host build (the mervano program) supply the parts
// behind the small interfaces below; the program reaches them only through the DOS-, BIOS-
// and run-time-shaped functions of the other platform headers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/dos.h"
#include "platform/screen.h"

// What a line can tell and take without being called, kept current by a line that knows
// its own state (the host's); the FOSSIL driver then answers a status test and takes a
// byte to send without a call. A line that leaves it as it is is called for everything.
struct LineShortcut {
    // Status tests still to be answered from the two flags below before the line must be
    // asked again; each answer takes one.
    int statusLooks = 0;
    bool carrier = false;
    bool byteWaiting = false;
    // Room for output taken without a call: bytes go to room until it reaches roomEnd.
    std::uint8_t* room = nullptr;
    std::uint8_t* roomEnd = nullptr;
};

// The wire to a caller: a byte stream with a carrier.
class Line {
  public:
    virtual ~Line() = default;
    virtual bool Carrier() = 0;
    virtual bool ByteWaiting() = 0;
    // Takes the oldest received byte; 0 when none is waiting.
    virtual std::uint8_t ReadByte() = 0;
    virtual void WriteByte(std::uint8_t ch) = 0;
    // Drops received bytes not yet read.
    virtual void PurgeInput() {}
    // Pushes buffered output towards the far end.
    virtual void Flush() {}
    // The modem-control outputs (DTR, RTS) as the port drives them.
    virtual void SetModemControl(bool dtr, bool rts) {
        (void)dtr;
        (void)rts;
    }

    LineShortcut shortcut;
};

// The local keyboard as a PC BIOS gives it: a queue of bytes in which an extended key
// (arrow, function key ...) stands as 0 followed by its scan code.
class Keyboard {
  public:
    virtual ~Keyboard() = default;
    virtual bool KeyWaiting() = 0;
    // Takes the next byte; 0 when none is waiting.
    virtual std::uint8_t ReadKey() = 0;
};

// The files of the current directory, reached by a name that DOS has already checked.
class FileStore {
  public:
    virtual ~FileStore() = default;
    // A handle, or -1 when no file of that name (in any case) can be opened.
    virtual int Open(std::string_view name) = 0;
    // Bytes read, 0 at the end, -1 on a read error.
    virtual int Read(int handle, std::uint8_t* buffer, std::size_t count) = 0;
    virtual void Close(int handle) = 0;
};

// Time and waiting, which the two builds of the machine do differently.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since midnight of the day the machine started; the time of day is this
    // value modulo one day.
    virtual std::int64_t NowMs() = 0;
    // A delay: lets ms milliseconds pass.
    virtual void Sleep(std::int64_t ms) = 0;
    // The program polls and finds nothing: let time pass until something may have come
    // (the simulated clock jumps to the next scripted event; the host sleeps in poll).
    virtual void Idle() = 0;
    // A delay right after a poll that found nothing: the program is waiting for input. A
    // host may sleep longer here, on input, and let the following such delays pass without
    // sleeping, so that the same time passes with fewer wake-ups.
    virtual void WaitingDelay(std::int64_t ms) { Sleep(ms); }
    // The program did something besides waiting: time slept ahead is given up.
    virtual void Busy() {}
};

// Where the console's bytes go besides the local screen: the captured console stream in
// tests, standard output when the host's console is redirected.
enum class ConsoleChannel : std::uint8_t { Dos, Crt, FossilLocal };
class ConsoleSink {
  public:
    virtual ~ConsoleSink() = default;
    virtual void ConsoleByte(ConsoleChannel channel, std::uint8_t ch) = 0;
};

// Told of every change a host must show: flushes before a wait, and the end.
class HostHooks {
  public:
    virtual ~HostHooks() = default;
    // Output should reach the host now (the program is about to wait, or ends).
    virtual void Flush() {}
    // Called at a platform call while something is pending (at every call on a machine
    // that keeps PendingEveryCall); a host turns a signal into its effect here.
    virtual void Poll() {}
    // A FOSSIL driver took a port (function 04h answered 1954h).
    virtual void PortTaken(int fossilPort) { (void)fossilPort; }
    // Function 04h found no FOSSIL driver for the port index.
    virtual void PortUnanswered(int fossilPort) { (void)fossilPort; }
    // The program ended on a fatal run-time error (which its exit then drops unreported).
    virtual void RunErrorRaised(std::uint16_t code) { (void)code; }
};

// Sees every interrupt 14h call with its result (tests keep a log of them).
class FossilTrace {
  public:
    virtual ~FossilTrace() = default;
    virtual void Call(std::uint16_t ax, std::uint16_t dx, std::uint16_t result) = 0;
};

class Hardware;  // the I/O port bus with the UART and 8259 models (platform/hw)

struct FossilPortState {
    Line* attached = nullptr;  // nullptr: no driver resident for this port index
    bool initialised = false;
};

// What platform calls must attend to before they may take their fast path. Signal
// handlers and timers set bits from outside the program's flow, so the word is atomic.
enum MachinePending : std::uint32_t {
    PendingSignal = 1u << 0,  // a host signal came: hang-up, termination, resize
    // Whatever shows the local screen is due a look: the terminal's painter, and every
    // other consumer of video memory. Set by the host's screen timer and by a flush.
    PendingScreen = 1u << 1,
    PendingCredit = 1u << 2,   // the clock holds time slept ahead; activity gives it up
    PendingIdleRun = 1u << 3,  // a run of empty polls is under way; activity ends it
    // The machine has parts that must see every call: the hardware models, a trace of
    // FOSSIL calls, a clock that keeps no pending word. Every machine starts with it.
    PendingEveryCall = 1u << 4,
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "set from signal handlers");

struct Machine {
    Clock* time = nullptr;
    Keyboard* keys = nullptr;
    FileStore* files = nullptr;
    ConsoleSink* console = nullptr;  // may be nullptr
    HostHooks* hooks = nullptr;      // may be nullptr
    Hardware* hw = nullptr;          // nullptr: no UART at any COM address
    FossilTrace* trace = nullptr;    // may be nullptr
    LocalScreen screen;
    FossilPortState fossil[4];
    InterruptHandler vectors[256] = {};

    // Consecutive polls that found nothing, with nothing else in between.
    int idleRun = 0;
    // The last empty poll served no interrupt either (nothing came during it).
    bool quietPoll = false;
    // Interrupts served when the current platform call began.
    std::uint64_t servedAtEnter = 0;
    // MachinePending bits; 0: a call has nothing to attend to but its own work.
    std::atomic<std::uint32_t> pending{PendingEveryCall};
};

namespace machine_detail {
extern Machine* Installed;
[[noreturn]] void NoMachine();
void Attend(Machine& m);
void EndActivity(Machine& m);
}  // namespace machine_detail

// The machine the platform functions act on; set by main or by a test fixture.
inline Machine& TheMachine() {
    // The program cannot run without a machine under it; this is a fault of the builder.
    if (machine_detail::Installed == nullptr) [[unlikely]]
        machine_detail::NoMachine();
    return *machine_detail::Installed;
}
void InstallMachine(Machine* machine);

// True when a platform call has nothing to attend to but its own work.
inline bool MachineQuiet(const Machine& m) {
    return m.pending.load(std::memory_order_relaxed) == 0;
}
// Sets and clears MachinePending bits; safe in a signal handler.
inline void MachineNote(Machine& m, std::uint32_t bits) {
    m.pending.fetch_or(bits, std::memory_order_relaxed);
}
inline void MachineClear(Machine& m, std::uint32_t bits) {
    m.pending.fetch_and(~bits, std::memory_order_relaxed);
}

// Called at the top of every platform function: host signals, pending interrupts.
inline void MachineEnter() {
    Machine& m = TheMachine();
    if (!MachineQuiet(m)) [[unlikely]]
        machine_detail::Attend(m);
}
// A poll (key test, line status) found nothing; a run of them lets time pass.
void MachineIdlePoll();
// The run of empty polls is over without activity (a delay that paces the wait).
void MachineEndIdleRun(Machine& m);
// Anything but an empty poll breaks a run of them.
inline void MachineActivity() {
    Machine& m = TheMachine();
    if (!MachineQuiet(m)) [[unlikely]]
        machine_detail::EndActivity(m);
}
// Pushes output towards the host (before every wait, and at the end).
void MachineFlush();
