// A door on the simulated PC with its mode set by hand, for the console and port tests:
// a caller behind a FOSSIL driver, or a local run on the keyboard and the DOS console.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "door/door_exit.h"
#include "door/door_info.h"
#include "platform/sim/machine.h"
#include "support/program_state.h"
#include "support/test_text.h"

namespace consoletest {

using testsupport::Repeat;

enum class Path { Fossil, Local };

inline const char* PathName(Path path) {
    return path == Path::Fossil ? "FOSSIL" : "local";
}

class Door {
  public:
    // FOSSIL: a driver resident for COM<port> with a caller on it. Local: port 0, the
    // keyboard and the DOS console, which is also the UART key path.
    explicit Door(Path path, bool ansi = false, int port = 1) : kind_(path) {
        ResetProgramState();
        DoorInfo.AnsiMode = ansi;
        DoorInfo.HotKeys = true;
        if (path == Path::Fossil) {
            DoorInfo.PortNumber = static_cast<std::int16_t>(port);
            DoorInfo.FossilPort = static_cast<std::int16_t>(port - 1);
            DoorInfo.FossilActive = true;
            m.AttachFossilCaller(port - 1);
        } else {
            DoorInfo.LocalMode = true;
        }
    }

    // The caller's keys: typed on the line, or pressed at the local keyboard.
    Door& Keys(const std::string& keys) {
        if (kind_ == Path::Fossil)
            m.Type(keys);
        else
            m.Press(keys);
        return *this;
    }
    Door& Expect(const std::string& text) {
        if (kind_ == Path::Fossil)
            m.Expect(text);
        else
            m.ExpectLocal(text);
        return *this;
    }

    // Runs body as the program, with the door's exit hook installed first. Finished
    // tells whether body came to its end (false when the door was ended inside it).
    int Run(std::function<void()> body) {
        Current() = std::move(body);
        Finished() = false;
        return m.Run([] {
            InstallDoorExit();
            Current()();
            Finished() = true;
        });
    }
    bool RanToEnd() const { return Finished(); }

    // What the caller saw: the line in FOSSIL mode, the DOS console in a local run.
    std::string Shown() const {
        return kind_ == Path::Fossil ? m.LineOutput() : m.ConsoleOutput(ConsoleChannel::Dos);
    }
    double Seconds() const { return static_cast<double>(m.ElapsedSinceStart()) / 1000.0; }

    sim::SimMachine m;

  private:
    static std::function<void()>& Current() {
        static std::function<void()> body;
        return body;
    }
    static bool& Finished() {
        static bool finished = false;
        return finished;
    }

    Path kind_;
};

// The AL bytes of every FOSSIL call of one function, in order.
inline std::string FossilBytes(const sim::SimMachine& m, std::uint8_t function) {
    std::string bytes;
    for (const sim::FossilCallRecord& call : m.FossilCalls())
        if (call.Function() == function) bytes.push_back(static_cast<char>(call.ax & 0xFF));
    return bytes;
}

// True when every call of the function carried this DX.
inline bool AllCallsOnPort(const sim::SimMachine& m, std::uint8_t function, std::uint16_t dx) {
    for (const sim::FossilCallRecord& call : m.FossilCalls())
        if (call.Function() == function && call.dx != dx) return false;
    return true;
}

}  // namespace consoletest
