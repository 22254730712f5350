// The simulated PC for tests: a virtual clock that moves only when the program waits, a
// scripted caller and keyboard, files held in memory, and everything the program sends
// captured byte for byte.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/hw/hardware.h"
#include "platform/machine.h"

namespace sim {

constexpr std::int64_t Second = 1000;
constexpr std::int64_t Minute = 60 * Second;
constexpr std::int64_t Hour = 60 * Minute;

// A caller on the wire: bytes the script has sent, a carrier, and what the door sent.
class SimLine : public Line {
  public:
    bool Carrier() override { return carrier_; }
    bool ByteWaiting() override { return !received_.empty(); }
    std::uint8_t ReadByte() override;
    void WriteByte(std::uint8_t ch) override;
    void PurgeInput() override { received_.clear(); }
    void SetModemControl(bool dtrOn, bool rtsOn) override {
        dtr = dtrOn;
        rts = rtsOn;
    }

    void Receive(const std::string& bytes) {
        received_.insert(received_.end(), bytes.begin(), bytes.end());
    }
    void SetCarrier(bool on) { carrier_ = on; }
    std::size_t Pending() const { return received_.size(); }

    std::string output;  // every byte the door sent, in order
    bool dtr = false;
    bool rts = false;

  private:
    friend class SimMachine;
    class SimMachine* owner_ = nullptr;
    std::deque<std::uint8_t> received_;
    bool carrier_ = true;
};

struct FossilCallRecord {
    std::uint16_t ax;
    std::uint16_t dx;
    std::uint16_t result;
    std::uint8_t Function() const { return static_cast<std::uint8_t>(ax >> 8); }
};

class SimMachine : private Clock,
                   private Keyboard,
                   private FileStore,
                   private ConsoleSink,
                   private FossilTrace {
  public:
    SimMachine();  // installs itself as the machine; the clock stands at 12:00:00
    ~SimMachine() override;
    SimMachine(const SimMachine&) = delete;
    SimMachine& operator=(const SimMachine&) = delete;

    // --- Setting up
    void SetTime(int hour, int minute, int second = 0, int ms = 0);
    void AddFile(const std::string& name, const std::string& bytes);
    // Reads of the file fail once this many bytes of it have been read.
    void FailReadsAfter(const std::string& name, std::size_t bytes);
    // A FOSSIL driver resident for port index 0 to 3 (COM1 to COM4), with a caller on it.
    SimLine& AttachFossilCaller(int portIndex);
    // A UART at COM1 to COM4 with a caller on its wire (no FOSSIL driver for that port).
    SimLine& AttachUartCaller(int comNumber, UartKind kind = UartKind::Ns16550A);
    SimLine& Caller(int portIndex = -1);  // -1: the first line attached
    // The PC's I/O hardware, fitted on first use (no UART until one is attached).
    Hardware& Hw();
    Uart* ComUart(int comNumber) { return hw_ ? hw_->ComUart(comNumber) : nullptr; }
    void SetVideoMode(std::uint8_t mode) { machine_.screen.SetVideoMode(mode); }

    // --- The script: steps taken in order while the program runs.
    // Waits until the caller's output (the local console stream when no caller is
    // attached) holds the text, after the point where the last Expect matched.
    SimMachine& Expect(const std::string& text);
    SimMachine& ExpectLocal(const std::string& text);
    SimMachine& Type(const std::string& bytes);  // the caller sends
    SimMachine& Press(const std::string& keys);  // the sysop presses, one byte a key
    SimMachine& PressExtended(std::uint8_t scanCode);
    SimMachine& Pause(std::int64_t ms);
    SimMachine& DropCarrier();
    bool ScriptDone() const { return steps_.empty(); }

    // --- Running
    int Run(void (*body)());

    // --- What came out
    std::string LineOutput(int portIndex = -1) const;
    std::string ConsoleOutput() const { return console_; }
    std::string ConsoleOutput(ConsoleChannel channel) const;
    const std::vector<FossilCallRecord>& FossilCalls() const { return fossilCalls_; }
    int CountFossilCalls(std::uint8_t function) const;
    std::string ScreenRow(int row) const;                // row 1 to 25, the 80 characters shown
    std::uint8_t ScreenAttr(int row, int column) const;  // row 1 to 25, column 1 to 80
    std::int64_t Now() const { return now_; }
    std::int64_t ElapsedSinceStart() const { return now_ - start_; }
    Machine& Raw() { return machine_; }
    LocalScreen& Screen() { return machine_.screen; }

    // --- Called by the parts
    void OutputSeen();  // a byte reached a watched stream

  private:
    struct Step {
        enum Kind { ExpectLine, ExpectConsole, TypeBytes, PressKeys, Wait, Drop } kind;
        std::string text;
        std::int64_t ms = 0;
    };
    struct File {
        std::string bytes;
        std::size_t failAfter = static_cast<std::size_t>(-1);
    };
    struct OpenFile {
        const File* file = nullptr;
        std::size_t position = 0;
    };

    // Clock
    std::int64_t NowMs() override { return now_; }
    void Sleep(std::int64_t ms) override;
    void Idle() override;
    // Keyboard
    bool KeyWaiting() override { return !keys_.empty(); }
    std::uint8_t ReadKey() override;
    // Files
    int Open(std::string_view name) override;
    int Read(int handle, std::uint8_t* buffer, std::size_t count) override;
    void Close(int handle) override;
    // Console stream and FOSSIL log
    void ConsoleByte(ConsoleChannel channel, std::uint8_t ch) override;
    void Call(std::uint16_t ax, std::uint16_t dx, std::uint16_t result) override;

    SimMachine& Add(Step step);
    void Advance();
    void MoveClockTo(std::int64_t when);
    SimLine* FirstLine() const;

    Machine machine_;
    SimLine lines_[4];
    std::int64_t now_ = 0;
    std::int64_t start_ = 0;
    std::deque<std::uint8_t> keys_;
    std::map<std::string, File> files_;  // by upper-case name
    std::vector<OpenFile> open_;
    std::string console_;
    std::string consoleByChannel_[3];
    std::vector<FossilCallRecord> fossilCalls_;
    std::deque<Step> steps_;
    std::int64_t waitUntil_ = -1;
    std::size_t lineMatch_ = 0;
    std::size_t consoleMatch_ = 0;
    bool advancing_ = false;
    SimLine* uartLine_[4] = {};     // the callers on UARTs, by port index
    std::unique_ptr<Hardware> hw_;  // after lines_: the UARTs hold pointers to them
};

}  // namespace sim
