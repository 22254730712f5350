// The drop file: DOOR.SYS, or DORINFO.DEF when there is none, read by the door's own
// ReadDoorSys on the quiet machine. A fatal error of the reader is pinned to its line by
// reading ever longer beginnings of the file; what the door took is then set against what
// each line says.
#include "door/door_info.h"
#include "door/drop_files.h"
#include "tools/check/directory_checks.h"
#include "tools/common/door_readers/text_files.h"
#include "tools/common/dropfile/lines.h"

namespace tools {

namespace {

constexpr std::size_t NameWidth = decltype(DoorRecord::CallerName)::Capacity;
constexpr int LowestLimit = 5;  // a shorter time limit is raised to this

DoorOutcome ReadDropFile(QuietMachine& machine) {
    DoorInfo = DoorRecord();
    return machine.Run(ReadDoorSys);
}

std::string Why(int exitCode) {
    switch (exitCode) {
        case RangeCheckExit:
            return "a number too large for its field";
        case InvalidNumberExit:
            return "not a number where the door requires one";
        default:
            return "run-time error " + std::to_string(exitCode);
    }
}

std::string Joined(const std::vector<DoorLine>& lines, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count && i < lines.size(); ++i) text += lines[i].text + "\r\n";
    return text;
}

bool IsNumber(const std::string& text) {
    std::int32_t value = 0;
    return ParseNumber(text, value);
}

class DropFileCheck {
  public:
    DropFileCheck(QuietMachine& machine, Findings& findings, std::string name, int groupLines)
        : machine_(machine),
          findings_(findings),
          name_(std::move(name)),
          file_(DirectorySpelling(name_)),
          groupLines_(static_cast<std::size_t>(groupLines)) {}

    // False when the door would stop at start, or read a second group: then nothing of what
    // it took is worth setting against the lines.
    bool Read() {
        text_ = ReadDoorText(name_);
        if (!Readable(file_, text_, findings_)) return false;
        const DoorOutcome whole = ReadDropFile(machine_);
        if (!whole.finished) {
            PinFatal(whole.exitCode);
            return false;
        }
        taken_ = DoorInfo;
        if (text_.lines.size() > groupLines_) {
            findings_.Error(file_, groupLines_ + 1, 1,
                            "the door reads this file in groups of " + std::to_string(groupLines_) +
                                " lines, and this line begins another, whose values stand: "
                                "caller " +
                                Quoted(std::string(taken_.CallerName.View())) + ", port " +
                                std::to_string(taken_.PortNumber) + ", " +
                                std::to_string(taken_.TimeLimit) + " minutes" +
                                (groupLines_ == DoorSysGroupLines
                                     ? " (a board's long DOOR.SYS is read by mervano-launch, "
                                       "which writes the door's own)"
                                     : ""));
            return false;
        }
        return true;
    }

    const DoorRecord& Taken() const { return taken_; }
    std::size_t Lines() const { return text_.lines.size(); }
    // The line as written (empty past the end of the file).
    std::string Line(std::size_t number) const {
        return number <= text_.lines.size() ? text_.lines[number - 1].text : std::string();
    }
    // Its first characters, as the door reads a number.
    std::string NumberText(std::size_t number) const {
        return Line(number).substr(0, DropNumberWidth);
    }

    void Error(std::size_t line, std::size_t column, const std::string& message) {
        findings_.Error(file_, line, column, message);
    }
    void Warning(std::size_t line, std::size_t column, const std::string& message) {
        findings_.Warning(file_, line, column, message);
    }

    // A number line the door took as `taken`; false when it misreads it.
    bool Number(std::size_t line, const char* what, std::int32_t taken,
                const std::string& consequence) {
        const std::string text = NumberText(line);
        if (line > Lines()) {
            Error(Lines() == 0 ? 1 : Lines(), 1,
                  "the file ends before the " + std::string(what) + " line (line " +
                      std::to_string(line) + "): the door " + consequence);
            return false;
        }
        if (Line(line).size() > DropNumberWidth) {
            Error(line, DropNumberWidth + 1,
                  "the door reads the first " + std::to_string(DropNumberWidth) +
                      " characters of the " + what + " line, " + Quoted(text) + ", and takes " +
                      std::to_string(taken));
            return false;
        }
        if (!IsNumber(text)) {
            Error(line, 1,
                  "the " + std::string(what) + " line " + Quoted(Line(line)) +
                      " is not a plain number: the door " + consequence);
            return false;
        }
        return true;
    }

    void Graphics(std::size_t line, const std::string& plainWord) {
        const std::string text = Line(line);
        if (text != plainWord && Upper(Trim(text)) == plainWord)
            Error(line, 1,
                  "only exactly " + Quoted(plainWord) +
                      " means a caller without ANSI: " + Quoted(text) + " reads as ANSI");
    }

    // The time limit's line: a number, and at least the door's least.
    void Minutes(std::size_t line) {
        if (!Number(line, "minutes", taken_.TimeLimit,
                    "gives the caller " + std::to_string(LowestLimit) + " minutes"))
            return;
        std::int32_t minutes = 0;
        ParseNumber(NumberText(line), minutes);
        if (minutes < LowestLimit)
            Warning(line, 1,
                    std::to_string(minutes) + " minutes: the door gives at least " +
                        std::to_string(LowestLimit));
    }

    void Name(std::size_t line, std::size_t width) {
        if (Line(line).size() > width)
            Warning(line, width + 1,
                    "the door keeps the first " + std::to_string(width) +
                        " characters of the caller's name");
    }

  private:
    // The shortest beginning of the file that stops the reader ends at the guilty line. The
    // reader goes through the lines in order and the end of the file never stops it, so every
    // longer beginning stops it too: the shortest is found by halving, not line by line.
    void PinFatal(int exitCode) {
        std::size_t reads = 0;                    // a beginning this long is read through
        std::size_t guilty = text_.lines.size();  // the whole file stops the reader
        while (guilty - reads > 1) {
            const std::size_t count = reads + (guilty - reads) / 2;
            machine_.ServeInstead(name_, Joined(text_.lines, count));
            if (ReadDropFile(machine_).finished)
                reads = count;
            else
                guilty = count;
        }
        machine_.ServeFromDisk();
        Error(guilty == 0 ? 1 : guilty, 1,
              Why(exitCode) + ": the door stops at start and shows the caller nothing");
    }

    QuietMachine& machine_;
    Findings& findings_;
    std::string name_;
    std::string file_;
    std::size_t groupLines_;
    DoorText text_;
    DoorRecord taken_;
};

void CheckDoorSys(DropFileCheck& check) {
    if (!check.Read()) return;
    const DoorRecord& taken = check.Taken();
    if (check.Line(1).empty()) check.Warning(1, 1, "no caller name: the status bar shows none");
    check.Name(1, NameWidth);
    if (check.Number(2, "port", taken.PortNumber, "takes port 0 and runs locally") &&
        !taken.LocalMode && !taken.FossilActive)
        check.Error(2, 1,
                    "port " + std::to_string(taken.PortNumber) +
                        ": the door has no driver for it (COM1 to COM4, or 0 for a local run), "
                        "and ends at once");
    check.Number(3, "speed", taken.BaudRate, "shows speed 0 on the status bar");
    check.Minutes(4);
    check.Graphics(5, "M");
}

void CheckDorinfo(DropFileCheck& check) {
    if (!check.Read()) return;
    const DoorRecord& taken = check.Taken();
    const std::string port = check.Line(4);
    if (taken.LocalMode && port.find_first_of("123456789") != std::string::npos)
        check.Error(4, 1,
                    "the door takes the fourth character of the port line as the port (COM2 "
                    "gives 2): " +
                        Quoted(port) + " gives port 0, a local run");
    else if (!taken.LocalMode && !taken.FossilActive)
        check.Error(4, 1,
                    "port " + std::to_string(taken.PortNumber) +
                        ": the door has no driver for it (COM1 to COM4, or COM0 for a local "
                        "run), and ends at once");
    if (taken.BaudRate == 0 && !check.Line(5).empty() && check.Line(5).front() != '0')
        check.Warning(5, 1,
                      "the door reads the speed before the first blank (19200 BAUD,N,8,1): " +
                          Quoted(check.Line(5)) + " gives 0");
    const std::string caller = check.Line(7) + " " + check.Line(8);
    if (caller.size() > NameWidth)
        check.Warning(8, 1,
                      "the door keeps the first " + std::to_string(NameWidth) +
                          " characters of the caller's first and last name");
    check.Graphics(10, "1");
    if (Trim(check.Line(11)).empty()) {
        check.Error(11, 1,
                    "no security level: the door takes the next line's number for it, and "
                    "reads every line after one line early");
        return;
    }
    check.Minutes(12);
}

}  // namespace

void CheckDropFile(QuietMachine& machine, Findings& findings) {
    if (DoorOpens(DoorSysFileName)) {
        DropFileCheck check(machine, findings, DoorSysFileName, DoorSysGroupLines);
        CheckDoorSys(check);
    } else if (DoorOpens(DorinfoFileName)) {
        DropFileCheck check(machine, findings, DorinfoFileName, DorinfoGroupLines);
        CheckDorinfo(check);
    }
}

}  // namespace tools
