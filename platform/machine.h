// The PC as a whole: one clock, one keyboard, one local screen, the files of the current
// directory, a FOSSIL driver, the hardware models, and a line or nothing for each COM port.
// The simulated build (tests) and the host build (the mervano program) supply the parts
// behind the small interfaces below; the program reaches them only through the DOS-, BIOS-
// and run-time-shaped functions of the other platform headers.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos.h"
#include "platform/screen.h"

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
    // Called at every platform call; a host turns a pending signal into its effect here.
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
};

// The machine the platform functions act on; set by main or by a test fixture.
Machine& TheMachine();
void InstallMachine(Machine* machine);

// Called at the top of every platform function: host signals, pending interrupts.
void MachineEnter();
// A poll (key test, line status) found nothing; a run of them lets time pass.
void MachineIdlePoll();
// Anything but an empty poll breaks a run of them.
void MachineActivity();
// Pushes output towards the host (before every wait, and at the end).
void MachineFlush();
