// The launcher's drop-file readers: every layout boards write, names in any case, and files
// that cannot be used.
#include <gtest/gtest.h>

#include "support/tool_runs.h"
#include "tools/common/dropfile/lines.h"
#include "tools/common/dropfile/reader.h"

namespace toolstest {
namespace {

using tools::CallInfo;

std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string text;
    for (const auto& line : lines) text += line + end;
    return text;
}

std::vector<std::string> Door32(const std::string& commType, const std::string& handle,
                                const std::string& realName, const std::string& minutes,
                                const std::string& emulation) {
    return {commType, handle, "38400", "Some Board 1.0", "12", realName,
            "Johnny", "100",  minutes, emulation,        "3"};
}

// The long DOOR.SYS: `total` lines, the ones the launcher reads filled in.
std::vector<std::string> LongDoorSys(std::size_t total, const std::string& port,
                                     const std::string& minutes, const std::string& graphics) {
    std::vector<std::string> lines(total, "Y");
    lines[0] = port;
    lines[1] = "19200";
    lines[2] = "8";
    lines[3] = "2";
    lines[9] = "Mary Major";
    lines[10] = "Springfield";
    lines[17] = "1500";
    lines[18] = minutes;
    lines[19] = graphics;
    return lines;
}

std::vector<std::string> Dorinfo(const std::string& port, const std::string& speed,
                                 const std::string& graphics, const std::string& minutes) {
    return {"Some Board", "Sam",         "Sysop",  port, speed,   "0", "JOHN",
            "SMITH",      "Springfield", graphics, "50", minutes, "-1"};
}

struct ReadCase {
    std::string fileName;
    std::string content;
    CallInfo expected;
};

CallInfo Call(std::string name, bool local, int handle, long baud, long minutes, bool ansi,
              long node) {
    CallInfo call;
    call.callerName = std::move(name);
    call.local = local;
    call.commHandle = handle;
    call.baudRate = baud;
    call.minutesLeft = minutes;
    call.ansi = ansi;
    call.node = node;
    return call;
}

TEST(ToolsDropFiles, ReadsEveryLayout) {
    const std::vector<ReadCase> cases = {
        {"DOOR32.SYS", Lines(Door32("2", "7", "John Smith", "45", "1")),
         Call("John Smith", false, 7, 38400, 45, true, 3)},
        // Linux boards may end lines with LF alone; a local call has no handle to take.
        {"door32.sys", Lines(Door32("0", "0", "John Smith", "45", "0"), "\n"),
         Call("John Smith", true, -1, 38400, 45, false, 3)},
        {"Door32.Sys", Lines(Door32("1", "4", "", "-3", "3")),
         Call("Johnny", false, 4, 38400, -3, true, 3)},
        {"DOOR.SYS", Lines(LongDoorSys(31, "COM1:", "25", "GR")),
         Call("Mary Major", false, -1, 19200, 25, true, 2)},
        {"door.sys", Lines(LongDoorSys(52, "COM0:", "90", "NG")),
         Call("Mary Major", true, -1, 19200, 90, false, 2)},
        {"Door.Sys", Lines(LongDoorSys(31, "com2", "5", "rip")),
         Call("Mary Major", false, -1, 19200, 5, true, 2)},
        {"DOOR.SYS", Lines({"Jane Doe", "2", "2400", "30", "M", ""}),
         Call("Jane Doe", false, -1, 2400, 30, false, 1)},
        {"door.sys", Lines({"  Jane Doe  ", "0", "0", "30", "GR", "x"}),
         Call("Jane Doe", true, -1, 0, 30, true, 1)},
        {"DORINFO1.DEF", Lines(Dorinfo("COM2", "19200 BAUD,N,8,1", "1", "20")),
         Call("JOHN SMITH", false, -1, 19200, 20, true, 1)},
        {"dorinfo12.def", Lines(Dorinfo("COM0", "0 BAUD,N,8,1", "0", "20")),
         Call("JOHN SMITH", true, -1, 0, 20, false, 12)},
        {"DorInfo.Def", Lines(Dorinfo("COM1", "115200", "2", "7")),
         Call("JOHN SMITH", false, -1, 115200, 7, true, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName + ": " + c.content);
        TempDir dir;
        WriteFile(dir.Path() / c.fileName, c.content);
        const CallInfo call = tools::ReadDropFile(dir.Path() / c.fileName);
        EXPECT_EQ(call.callerName, c.expected.callerName);
        EXPECT_EQ(call.local, c.expected.local);
        EXPECT_EQ(call.commHandle, c.expected.commHandle);
        EXPECT_EQ(call.baudRate, c.expected.baudRate);
        EXPECT_EQ(call.minutesLeft, c.expected.minutesLeft);
        EXPECT_EQ(call.ansi, c.expected.ansi);
        EXPECT_EQ(call.node, c.expected.node);
    }
}

TEST(ToolsDropFiles, Door32AliasOnRequest) {
    TempDir dir;
    WriteFile(dir.Path() / "DOOR32.SYS", Lines(Door32("2", "7", "John Smith", "45", "1")));
    EXPECT_EQ(tools::ReadDropFile(dir.Path() / "DOOR32.SYS", true).callerName, "Johnny");
}

TEST(ToolsDropFiles, DirectoryTakesDoor32SysFirst) {
    TempDir dir;
    WriteFile(dir.Path() / "DORINFO1.DEF", Lines(Dorinfo("COM2", "2400 BAUD", "1", "20")));
    WriteFile(dir.Path() / "door.sys", Lines({"Jane Doe", "2", "2400", "30", "M", ""}));
    EXPECT_EQ(tools::ReadDropFile(dir.Path()).callerName, "Jane Doe");
    WriteFile(dir.Path() / "door32.sys", Lines(Door32("2", "7", "John Smith", "45", "1")));
    EXPECT_EQ(tools::ReadDropFile(dir.Path()).callerName, "John Smith");
}

TEST(ToolsDropFiles, UnusableFilesGiveOneLineNamingTheFault) {
    struct ErrorCase {
        std::string fileName;
        std::string content;  // "-" for no file at all
        std::string message;
    };
    auto badLong = LongDoorSys(31, "COM1:", "25", "GR");
    badLong[18] = "12x";
    const std::vector<ErrorCase> cases = {
        {"DOOR32.SYS", "-", "cannot read drop file"},
        {"DOOR32.SYS", Lines({"2", "7", "38400", "B", "1", "J", "J", "1", "5", "1"}),
         "DOOR32.SYS is too short: 10 lines, at least 11 needed"},
        {"DOOR32.SYS", Lines(Door32("2", "7", "John", "lots", "1")),
         "DOOR32.SYS line 9 (minutes left): \"lots\" is not a number"},
        {"DOOR32.SYS", Lines(Door32("5", "7", "John", "45", "1")),
         "DOOR32.SYS line 1 (comm type): 5 is outside 0 to 2"},
        {"door32.sys", Lines(Door32("2", "\x01\x02", "John", "45", "1")),
         "door32.sys line 2 (comm handle): \"\x01\x02\" is not a number"},
        {"DOOR32.SYS", Lines(Door32("2", "99999999999999999999", "John", "45", "1")),
         "line 2 (comm handle): 99999999999999999999 is outside"},
        {"DOOR.SYS", Lines(LongDoorSys(31, "LPT1:", "25", "GR")),
         "DOOR.SYS line 1 (COM port): \"LPT1:\" is not like COM1:"},
        {"DOOR.SYS", Lines(LongDoorSys(31, "COM1:", "25", "XX")),
         "DOOR.SYS line 20 (graphics mode): \"XX\" is not GR, NG or RIP"},
        {"DOOR.SYS", Lines(badLong), "DOOR.SYS line 19 (minutes left): \"12x\" is not a number"},
        // A long DOOR.SYS cut short reads as the short layout, whose port is a plain number.
        {"DOOR.SYS", Lines({"COM1:", "19200", "8", "1", "Y", "Y", "Y", "Y", "Y", "Mary"}),
         "DOOR.SYS line 2 (COM port): 19200 is outside 0 to 99"},
        {"DOOR.SYS", Lines({"Jane Doe", "2", "2400", "30"}), "DOOR.SYS is too short"},
        {"DOOR.SYS", Lines({"Jane Doe", "COM1", "2400", "30", "M", ""}),
         "DOOR.SYS line 2 (COM port): \"COM1\" is not a number"},
        {"DOOR.SYS", "", "DOOR.SYS is too short: 0 lines"},
        {"DORINFO1.DEF", Lines(Dorinfo("COM1", "fast BAUD,N,8,1", "1", "20")),
         "DORINFO1.DEF line 5 (baud rate): \"fast\" is not a number"},
        {"DORINFO1.DEF", Lines(Dorinfo("COMX", "2400 BAUD", "1", "20")),
         "DORINFO1.DEF line 4 (COM port)"},
        {"DORINFO2.DEF", Lines({"B", "S", "S", "COM1", "2400", "0", "J", "S", "L", "1", "5"}),
         "DORINFO2.DEF is too short: 11 lines, at least 12 needed"},
        {"CALLINFO.BBS", Lines({"x"}), "cannot tell the kind of drop file from its name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName + ": " + c.content);
        TempDir dir;
        if (c.content != "-") WriteFile(dir.Path() / c.fileName, c.content);
        try {
            tools::ReadDropFile(dir.Path() / c.fileName);
            ADD_FAILURE() << "read without complaint";
        } catch (const tools::DropFileError& fault) {
            const std::string message = fault.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(ToolsDropFiles, EmptyDirectoryHasNoDropFile) {
    TempDir dir;
    EXPECT_THROW(tools::ReadDropFile(dir.Path()), tools::DropFileError);
}

TEST(ToolsDropFiles, LineEndsAsBoardsWriteThem) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\rb\r", {"a", "", "b"}},
        {"a\r\n\x1a"
         "b\r\n",
         {"a"}},
        {"", {}},
        {"\r\n", {""}},
    };
    for (const auto& [content, lines] : cases) {
        EXPECT_EQ(tools::SplitDropLines(content), lines) << content;
    }
}

}  // namespace
}  // namespace toolstest
