#include "tools/common/door_readers/quiet_machine.h"

#include <string_view>

#include "base/caseless_name.h"
#include "platform/host/files.h"

namespace tools {

namespace {

// The body RunProgram runs, and whether it came back.
void (*Body)() = nullptr;
bool BodyFinished = false;

void RunBody() {
    Body();
    BodyFinished = true;
}

constexpr std::int64_t Noon = 12LL * 3600 * 1000;

}  // namespace

// The current directory through the host's file store, or one file from memory.
class QuietMachine::Files : public FileStore {
  public:
    int Open(std::string_view name) override {
        if (!servedName_.empty() && base::SameCaseless(name, servedName_)) {
            servedAt_ = 0;
            return MemoryHandle;
        }
        return disk_.Open(name);
    }
    int Read(int handle, std::uint8_t* buffer, std::size_t count) override {
        if (handle != MemoryHandle) return disk_.Read(handle, buffer, count);
        const std::size_t left = served_.size() - servedAt_;
        const std::size_t n = count < left ? count : left;
        served_.copy(reinterpret_cast<char*>(buffer), n, servedAt_);
        servedAt_ += n;
        return static_cast<int>(n);
    }
    void Close(int handle) override {
        if (handle != MemoryHandle) disk_.Close(handle);
    }

    void Serve(const std::string& name, const std::string& bytes) {
        servedName_ = name;
        served_ = bytes;
    }

  private:
    // No descriptor of the host's is this large.
    static constexpr int MemoryHandle = 1 << 30;
    host::HostFileStore disk_;
    std::string servedName_;
    std::string served_;
    std::size_t servedAt_ = 0;
};

// A caller who is there and says nothing.
class QuietMachine::QuietLine : public Line {
  public:
    bool Carrier() override { return true; }
    bool ByteWaiting() override { return false; }
    std::uint8_t ReadByte() override { return 0; }
    void WriteByte(std::uint8_t ch) override { (void)ch; }
};

QuietMachine::QuietMachine()
    : files_(std::make_unique<Files>()), line_(std::make_unique<QuietLine>()) {
    machine_.time = this;
    machine_.keys = this;
    machine_.files = files_.get();
    machine_.console = this;
    for (FossilPortState& port : machine_.fossil) port.attached = line_.get();
    InstallMachine(&machine_);
}

QuietMachine::~QuietMachine() {
    InstallMachine(nullptr);
}

DoorOutcome QuietMachine::Run(void (*body)()) {
    console_.clear();
    Body = body;
    BodyFinished = false;
    DoorOutcome outcome;
    outcome.exitCode = RunProgram(RunBody);
    outcome.finished = BodyFinished;
    outcome.console = console_;
    for (FossilPortState& port : machine_.fossil) port.initialised = false;
    return outcome;
}

void QuietMachine::ServeInstead(const std::string& name, const std::string& bytes) {
    files_->Serve(name, bytes);
}

void QuietMachine::ServeFromDisk() {
    files_->Serve("", "");
}

std::int64_t QuietMachine::NowMs() {
    return Noon;
}

void QuietMachine::Sleep(std::int64_t ms) {
    (void)ms;
}

void QuietMachine::Idle() {}

void QuietMachine::ConsoleByte(ConsoleChannel channel, std::uint8_t ch) {
    (void)channel;
    // The door's messages are a line or two; a run that writes more is cut.
    if (console_.size() < 4096) console_ += static_cast<char>(ch);
}

}  // namespace tools
