// The host's account of how the program ended, for the sysop. The program itself keeps
// no log and reports these ends to nobody; the machine sees them from outside: the files
// the program opened or missed, the ports it asked for, the run-time error it ended on.
// At the end this gives one plain line saying what went wrong and what to do, or nothing
// for a call that ended as calls end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/files.h"

namespace host {

class EndReport : public FileWatcher {
  public:
    void Opened(std::string_view name, int handle) override;
    void OpenFailed(std::string_view name) override;
    void Closed(int handle) override;

    void RunErrorRaised(std::uint16_t code);
    void PortUnanswered(int fossilPort) { unansweredPort_ = fossilPort; }
    void LineTaken() { lineTaken_ = true; }
    // The door runs on a serial device, where ports 1 to 4 reach the device.
    void OnSerialDevice() { serialDevice_ = true; }

    // A drop file was found that a board wrote for its own doors, not for this one.
    bool BoardDropFile() const { return !dropNotice_.empty(); }

    // The lines for the sysop (each without a line end), in the order they apply; `dir`
    // is the program's current directory.
    std::string DropFileLine(const std::string& dir) const;
    std::string EndLine(const std::string& dir) const;

  private:
    enum class Kind : std::uint8_t { Other, DoorSys, Dorinfo, Config };
    static Kind KindOf(std::string_view name);
    void LookAtDoorSys(int handle);

    bool doorSysMissing_ = false;
    bool dorinfoMissing_ = false;
    bool configMissing_ = false;
    int doorSysHandle_ = -1;
    int dorinfoHandle_ = -1;
    std::uint16_t errorCode_ = 0;
    Kind errorWhileReading_ = Kind::Other;  // the drop file open when the error came
    std::optional<int> unansweredPort_;     // a FOSSIL port index no driver answered
    bool lineTaken_ = false;
    bool serialDevice_ = false;
    std::string dropNotice_;  // what is wrong with the DOOR.SYS the door read, "" nothing
};

}  // namespace host
