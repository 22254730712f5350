#include "platform/sim/machine.h"

#include <cstdio>
#include <cstdlib>

#include "platform/runtime.h"

namespace sim {

namespace {

// A poll that finds nothing with no scripted event ahead lets this much time pass.
constexpr std::int64_t IdleStep = 50;
// A program still running after this much virtual time is stuck: the test has a fault.
constexpr std::int64_t RunawayLimit = 3 * 24 * Hour;

std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

}  // namespace

std::uint8_t SimLine::ReadByte() {
    if (received_.empty()) return 0;
    const std::uint8_t b = received_.front();
    received_.pop_front();
    return b;
}

void SimLine::WriteByte(std::uint8_t ch) {
    output.push_back(static_cast<char>(ch));
    if (owner_ != nullptr) owner_->OutputSeen();
}

SimMachine::SimMachine() {
    machine_.time = this;
    machine_.keys = this;
    machine_.files = this;
    machine_.console = this;
    machine_.trace = this;
    for (SimLine& line : lines_) line.owner_ = this;
    SetTime(12, 0, 0);
    InstallMachine(&machine_);
}

SimMachine::~SimMachine() {
    InstallMachine(nullptr);
}

void SimMachine::SetTime(int hour, int minute, int second, int ms) {
    now_ = hour * Hour + minute * Minute + second * Second + ms;
    start_ = now_;
}

void SimMachine::AddFile(const std::string& name, const std::string& bytes) {
    files_[Upper(name)].bytes = bytes;
}

void SimMachine::FailReadsAfter(const std::string& name, std::size_t bytes) {
    files_[Upper(name)].failAfter = bytes;
}

SimLine& SimMachine::AttachFossilCaller(int portIndex) {
    machine_.fossil[portIndex].attached = &lines_[portIndex];
    return lines_[portIndex];
}

SimLine& SimMachine::AttachUartCaller(int comNumber, UartKind kind) {
    SimLine& line = lines_[comNumber - 1];
    Hw().FitUart(comNumber, kind, &line);
    uartLine_[comNumber - 1] = &line;
    return line;
}

Hardware& SimMachine::Hw() {
    if (!hw_) {
        hw_ = std::make_unique<Hardware>();
        machine_.hw = hw_.get();
    }
    return *hw_;
}

SimLine* SimMachine::FirstLine() const {
    for (int i = 0; i < 4; ++i) {
        if (machine_.fossil[i].attached != nullptr)
            return static_cast<SimLine*>(machine_.fossil[i].attached);
        if (uartLine_[i] != nullptr) return uartLine_[i];
    }
    return nullptr;
}

SimLine& SimMachine::Caller(int portIndex) {
    if (portIndex >= 0) return lines_[portIndex];
    SimLine* line = FirstLine();
    return line != nullptr ? *line : lines_[0];
}

std::string SimMachine::LineOutput(int portIndex) const {
    if (portIndex >= 0) return lines_[portIndex].output;
    const SimLine* line = FirstLine();
    return line != nullptr ? line->output : std::string();
}

std::string SimMachine::ConsoleOutput(ConsoleChannel channel) const {
    return consoleByChannel_[static_cast<int>(channel)];
}

int SimMachine::CountFossilCalls(std::uint8_t function) const {
    int n = 0;
    for (const FossilCallRecord& call : fossilCalls_)
        if (call.Function() == function) ++n;
    return n;
}

std::string SimMachine::ScreenRow(int row) const {
    std::string r;
    for (int c = 0; c < LocalScreen::Columns; ++c)
        r.push_back(static_cast<char>(machine_.screen.CharAt(row - 1, c)));
    return r;
}

std::uint8_t SimMachine::ScreenAttr(int row, int column) const {
    return machine_.screen.AttrAt(row - 1, column - 1);
}

// --- The script

SimMachine& SimMachine::Add(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

SimMachine& SimMachine::Expect(const std::string& text) {
    return Add({FirstLine() != nullptr ? Step::ExpectLine : Step::ExpectConsole, text});
}
SimMachine& SimMachine::ExpectLocal(const std::string& text) {
    return Add({Step::ExpectConsole, text});
}
SimMachine& SimMachine::Type(const std::string& bytes) {
    return Add({Step::TypeBytes, bytes});
}
SimMachine& SimMachine::Press(const std::string& keys) {
    return Add({Step::PressKeys, keys});
}
SimMachine& SimMachine::PressExtended(std::uint8_t scanCode) {
    return Add({Step::PressKeys, std::string{'\0', static_cast<char>(scanCode)}});
}
SimMachine& SimMachine::Pause(std::int64_t ms) {
    return Add({Step::Wait, {}, ms});
}
SimMachine& SimMachine::DropCarrier() {
    return Add({Step::Drop, {}});
}

void SimMachine::OutputSeen() {
    Advance();
}

// Takes every step that can be taken now.
void SimMachine::Advance() {
    if (advancing_) return;
    advancing_ = true;
    while (!steps_.empty()) {
        Step& step = steps_.front();
        bool done = true;
        switch (step.kind) {
            case Step::ExpectLine:
            case Step::ExpectConsole: {
                const bool onLine = step.kind == Step::ExpectLine;
                const std::string& stream = onLine ? FirstLine()->output : console_;
                std::size_t& from = onLine ? lineMatch_ : consoleMatch_;
                const std::size_t at = stream.find(step.text, from);
                done = at != std::string::npos;
                if (done) from = at + step.text.size();
                break;
            }
            case Step::TypeBytes:
                Caller().Receive(step.text);
                break;
            case Step::PressKeys:
                keys_.insert(keys_.end(), step.text.begin(), step.text.end());
                break;
            case Step::Wait:
                if (waitUntil_ < 0) waitUntil_ = now_ + step.ms;
                done = now_ >= waitUntil_;
                if (done) waitUntil_ = -1;
                break;
            case Step::Drop:
                Caller().SetCarrier(false);
                break;
        }
        if (!done) break;
        steps_.pop_front();
    }
    advancing_ = false;
}

// --- The clock

void SimMachine::MoveClockTo(std::int64_t when) {
    if (when - start_ > RunawayLimit) {
        std::fprintf(stderr, "simulated machine: the program ran for three virtual days\n");
        std::abort();
    }
    now_ = when;
    Advance();
}

void SimMachine::Sleep(std::int64_t ms) {
    const std::int64_t target = now_ + (ms > 0 ? ms : 0);
    // Scripted events inside the delay happen at their own time.
    while (waitUntil_ >= 0 && waitUntil_ < target) MoveClockTo(waitUntil_);
    MoveClockTo(target);
}

void SimMachine::Idle() {
    MachineEndIdleRun(machine_);
    Advance();
    if (waitUntil_ >= 0 && waitUntil_ > now_)
        MoveClockTo(waitUntil_);
    else
        MoveClockTo(now_ + IdleStep);
}

// --- Keyboard, files, console

std::uint8_t SimMachine::ReadKey() {
    if (keys_.empty()) return 0;
    const std::uint8_t k = keys_.front();
    keys_.pop_front();
    return k;
}

int SimMachine::Open(std::string_view name) {
    const auto it = files_.find(Upper(name));
    if (it == files_.end()) return -1;
    open_.push_back({&it->second, 0});
    return static_cast<int>(open_.size() - 1);
}

int SimMachine::Read(int handle, std::uint8_t* buffer, std::size_t count) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= open_.size()) return -1;
    OpenFile& f = open_[static_cast<std::size_t>(handle)];
    if (f.file == nullptr) return -1;
    if (f.position >= f.file->failAfter) return -1;
    std::size_t n = f.file->bytes.size() - f.position;
    if (n > count) n = count;
    if (f.position + n > f.file->failAfter) n = f.file->failAfter - f.position;
    f.file->bytes.copy(reinterpret_cast<char*>(buffer), n, f.position);
    f.position += n;
    return static_cast<int>(n);
}

void SimMachine::Close(int handle) {
    if (handle >= 0 && static_cast<std::size_t>(handle) < open_.size())
        open_[static_cast<std::size_t>(handle)].file = nullptr;
}

void SimMachine::ConsoleByte(ConsoleChannel channel, std::uint8_t ch) {
    console_.push_back(static_cast<char>(ch));
    consoleByChannel_[static_cast<int>(channel)].push_back(static_cast<char>(ch));
    Advance();
}

void SimMachine::Call(std::uint16_t ax, std::uint16_t dx, std::uint16_t result) {
    fossilCalls_.push_back({ax, dx, result});
}

int SimMachine::Run(void (*body)()) {
    InstallMachine(&machine_);
    Advance();
    const int code = RunProgram(body);
    // The UARTs send what their registers still hold after the program has stopped.
    if (hw_) hw_->Settle();
    return code;
}

}  // namespace sim
