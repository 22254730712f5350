#include "platform/host/end_report.h"

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "base/program_path.h"

namespace host {

namespace {

// A drop file is a few KB; no more of it is looked at.
constexpr std::size_t LookLimit = 64 * 1024;
// The door's own DOOR.SYS is groups of six lines; the boards' layouts have 31 or 52.
constexpr int BoardLayoutLines = 20;

std::string ErrorName(std::uint16_t code) {
    switch (code) {
        case 100:
            return "disk read error";
        case 103:
            return "file not open";
        case 106:
            return "invalid numeric format";
        case 201:
            return "range check error";
        default:
            return "run-time error";
    }
}

// What a board leaves for its own doors, which the door does not read itself.
bool IsBoardDropFileName(std::string_view name) {
    if (SameCaseless(name, "DOOR32.SYS")) return true;
    if (name.size() < 12 || !SameCaseless(name.substr(0, 7), "DORINFO")) return false;
    return SameCaseless(name.substr(name.size() - 4), ".DEF");
}

std::string BoardFilesIn(const std::string& dir) {
    std::string found;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return found;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name(entry->d_name);
        if (!IsBoardDropFileName(name)) continue;
        if (!found.empty()) found += ", ";
        found += name;
        if (found.size() > 200) break;
    }
    ::closedir(d);
    return found;
}

// The sample's MERVANO.CNF where the door is installed (the sample lies at its path from
// bin/); empty for a door that is not.
std::string InstalledSampleConfig() {
    const std::filesystem::path config =
        (base::BesideThisProgram(MERVANO_SAMPLE_FROM_BINDIR) / "MERVANO.CNF").lexically_normal();
    std::error_code error;
    return std::filesystem::is_regular_file(config, error) ? config.string() : std::string();
}

}  // namespace

EndReport::Kind EndReport::KindOf(std::string_view name) {
    if (SameCaseless(name, "DOOR.SYS")) return Kind::DoorSys;
    if (SameCaseless(name, "DORINFO.DEF")) return Kind::Dorinfo;
    if (SameCaseless(name, "MERVANO.CNF")) return Kind::Config;
    return Kind::Other;
}

void EndReport::Opened(std::string_view name, int handle) {
    switch (KindOf(name)) {
        case Kind::DoorSys:
            doorSysHandle_ = handle;
            LookAtDoorSys(handle);
            break;
        case Kind::Dorinfo:
            dorinfoHandle_ = handle;
            break;
        default:
            break;
    }
}

void EndReport::OpenFailed(std::string_view name) {
    switch (KindOf(name)) {
        case Kind::DoorSys:
            doorSysMissing_ = true;
            break;
        case Kind::Dorinfo:
            dorinfoMissing_ = true;
            break;
        case Kind::Config:
            configMissing_ = true;
            break;
        default:
            break;
    }
}

void EndReport::Closed(int handle) {
    if (handle == doorSysHandle_) doorSysHandle_ = -1;
    if (handle == dorinfoHandle_) dorinfoHandle_ = -1;
}

void EndReport::RunErrorRaised(std::uint16_t code) {
    if (errorCode_ != 0) return;  // the first one is what ended the program
    errorCode_ = code;
    if (doorSysHandle_ >= 0)
        errorWhileReading_ = Kind::DoorSys;
    else if (dorinfoHandle_ >= 0 || (dorinfoMissing_ && code == 103))
        errorWhileReading_ = Kind::Dorinfo;
}

// Read beside the program, from the start, without moving its place in the file.
void EndReport::LookAtDoorSys(int handle) {
    static std::array<char, LookLimit> bytes;
    const ssize_t got = ::pread(handle, bytes.data(), bytes.size(), 0);
    if (got <= 0) return;
    int lines = 0;
    bool open = false;
    bool anyCr = false;
    bool anyLf = false;
    for (ssize_t i = 0; i < got; ++i) {
        const char c = bytes[static_cast<std::size_t>(i)];
        if (c == '\x1a') break;
        if (c == '\r' || c == '\n') {
            // CR LF ends one line, as do CR alone and LF alone.
            if (c == '\n' && i > 0 && bytes[static_cast<std::size_t>(i - 1)] == '\r') continue;
            anyCr = anyCr || c == '\r';
            anyLf = anyLf || c == '\n';
            ++lines;
            open = false;
        } else {
            open = true;
        }
    }
    if (open) ++lines;
    if (lines >= BoardLayoutLines) {
        dropNotice_ = "DOOR.SYS has " + std::to_string(lines) +
                      " lines, a board's layout: the door reads only its own six-line DOOR.SYS; "
                      "start the door through mervano-launch";
    } else if (anyLf && !anyCr) {
        dropNotice_ =
            "DOOR.SYS ends its lines with LF alone and the door reads it as one line: it needs "
            "CR LF; start the door through mervano-launch, which reads either";
    }
}

std::string EndReport::DropFileLine(const std::string& dir) const {
    if (dropNotice_.empty()) return {};
    return dropNotice_ + " (in " + dir + ")";
}

std::string EndReport::EndLine(const std::string& dir) const {
    if (errorCode_ != 0) {
        const std::string error =
            "run-time error " + std::to_string(errorCode_) + ", " + ErrorName(errorCode_);
        if (errorWhileReading_ == Kind::Dorinfo && dorinfoMissing_ && doorSysMissing_) {
            std::string line = "no DOOR.SYS or DORINFO.DEF in " + dir +
                               ": the board must write one there, or start the door through "
                               "mervano-launch";
            const std::string board = BoardFilesIn(dir);
            if (!board.empty()) line += " (it reads " + board + ", which the door does not)";
            return line;
        }
        // A board's DOOR.SYS explains the error reading it: its line says all.
        if (errorWhileReading_ == Kind::DoorSys && !dropNotice_.empty()) return {};
        if (errorWhileReading_ != Kind::Other) {
            const char* name = errorWhileReading_ == Kind::DoorSys ? "DOOR.SYS" : "DORINFO.DEF";
            std::string why;
            if (errorCode_ == 201)
                why =
                    "a number is out of range (the speed must be 0 to 65535, the port and "
                    "the minutes -32768 to 32767)";
            else if (errorCode_ == 106)
                why = "line 11, the security level, is not a number";
            else
                why = "it could not be read";
            return std::string(name) + " in " + dir + " cannot be read by the door: " + why + " (" +
                   error + ")";
        }
        return "the door ended on " + error + " in " + dir;
    }
    if (configMissing_) {
        const std::string line =
            "MERVANO.CNF missing in " + dir + ": the door needs its configuration there";
        const std::string sample = InstalledSampleConfig();
        if (sample.empty()) return line + " (man mervano.cnf gives its layout)";
        return line + "; copy " + sample +
               " in and edit it (man mervano.cnf), or make a new door directory with "
               "mervano-newdoor";
    }
    if (unansweredPort_ && !lineTaken_) {
        return "the drop file's COM port " + std::to_string(*unansweredPort_ + 1) + " in " + dir +
               " does not open: " +
               (serialDevice_ ? "ports 1 to 4 reach the serial device"
                              : "use port 1 for the caller on standard input/output, 0 to run "
                                "the door locally");
    }
    return {};
}

}  // namespace host
