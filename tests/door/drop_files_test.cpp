// The drop file read into the door record: DOOR.SYS, or DORINFO.DEF in its absence, then
// the start time and the choice between local, FOSSIL and UART mode.
#include "door/drop_files.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/crt.h"
#include "platform/fossil.h"
#include "support/door_fixture.h"

namespace doortest {
namespace {

struct DoorSysLines {
    std::string name = "JOHN CALLER";
    std::string port = "2";
    std::string speed = "2400";
    std::string limit = "30";
    std::string graphics = "GR";
    std::string last = "1";
    std::string Text() const { return DosText({name, port, speed, limit, graphics, last}); }
};

// The thirteen DORINFO lines, as a board writes them.
using DorinfoLines = std::array<std::string, 13>;
DorinfoLines Dorinfo() {
    return {"MERVANO BBS", "SYS", "OP", "COM2", "19200 BAUD,N,8,1", "0", "JOHN", "SMITH", "TOWN",
            "0",           "100", "45", "-1"};
}
std::string Text(const DorinfoLines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

bool Reached = false;
void ReadWithDoorExit() {
    InstallDoorExit();
    ReadDoorSys();
    Reached = true;
}

class DropFileTest : public DoorTest {
  protected:
    void ReadDoorSysText(const std::string& text) {
        m_.AddFile("DOOR.SYS", text);
        ReadDoorSys();
    }
    void ReadDorinfoText(const std::string& text) {
        m_.AddFile("DORINFO.DEF", text);
        ReadDoorSys();
    }
    // A drop file that ends the program: through DoorExit, with 0, before anything shows.
    void ExpectFatal(const std::string& what) {
        Reached = false;
        EXPECT_EQ(m_.Run(ReadWithDoorExit), 0) << what;
        EXPECT_FALSE(Reached) << what;
        EXPECT_EQ(m_.ConsoleOutput(), "") << what;
        EXPECT_EQ(m_.LineOutput(), "") << what;
        EXPECT_EQ(m_.CountFossilCalls(FossilInitialise), 0) << what;
        EXPECT_EQ(ExitHook, nullptr) << what;
    }
};

TEST_F(DropFileTest, DoorSysForAFossilCaller) {
    m_.AttachFossilCaller(1);
    DoorInfo.FossilActive = true;  // cleared before the file is read
    DoorSysLines lines;
    lines.graphics = "M";
    ReadDoorSysText(lines.Text());
    EXPECT_EQ(DoorInfo.CallerName, "JOHN CALLER");
    EXPECT_EQ(DoorInfo.PortNumber, 2);
    EXPECT_EQ(DoorInfo.FossilPort, 1);
    EXPECT_FALSE(DoorInfo.LocalMode);
    EXPECT_EQ(DoorInfo.BaudRate, 2400);
    EXPECT_EQ(DoorInfo.TimeLimit, 30);
    EXPECT_EQ(DoorInfo.MinutesLeft, 30);
    EXPECT_FALSE(DoorInfo.AnsiMode);
    EXPECT_TRUE(DoorInfo.HotKeys);
    EXPECT_TRUE(DoorInfo.FossilActive);
    EXPECT_FALSE(CrtDirectVideo());
    EXPECT_EQ(CallPorts(m_, FossilInitialise), std::vector<std::uint16_t>{1});
    EXPECT_EQ(m_.FossilCalls().size(), 1u);
    EXPECT_EQ(m_.LineOutput(), "");
    EXPECT_EQ(m_.ConsoleOutput(), "");
}

TEST_F(DropFileTest, ModeIsLocalFossilOrWaitingForTheUart) {
    struct Case {
        std::string port;
        int fossilCaller;  // port index with a resident driver, or -1
        bool local;
        bool fossil;
        std::vector<std::uint16_t> initialised;
    } cases[] = {
        {"0", -1, true, false, {}},
        {"0", 0, true, false, {}},
        {"1", 0, false, true, {0}},
        {"4", 3, false, true, {3}},
        {"1", -1, false, false, {0}},
        // A driver for another port does not answer for this one.
        {"2", 0, false, false, {1}},
        {"5", -1, false, false, {4}},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        sim::SimMachine fresh;
        if (c.fossilCaller >= 0) fresh.AttachFossilCaller(c.fossilCaller);
        DoorInfo.FossilActive = true;  // whatever it held, the drop file decides afresh
        DoorSysLines lines;
        lines.port = c.port;
        fresh.AddFile("DOOR.SYS", lines.Text());
        ReadDoorSys();
        const std::string what = "port " + c.port + " driver " + std::to_string(c.fossilCaller);
        EXPECT_EQ(DoorInfo.LocalMode, c.local) << what;
        EXPECT_EQ(DoorInfo.FossilActive, c.fossil) << what;
        EXPECT_EQ(CallPorts(fresh, FossilInitialise), c.initialised) << what;
        // Local mode releases the FOSSIL port -1, which no driver has.
        EXPECT_EQ(CallPorts(fresh, FossilDeinitialise),
                  c.local ? std::vector<std::uint16_t>{0xFFFF} : std::vector<std::uint16_t>{})
            << what;
    }
}

TEST_F(DropFileTest, PortLineIsANumberOfAtMostFiveCharacters) {
    struct Case {
        std::string line;
        std::int16_t port;
    } cases[] = {
        {"0", 0},         {"1", 1},         {" 3", 3},         {"$2", 2},     {"+4", 4},
        {"-1", -1},       {"COM1", 0},      {"COM1:", 0},      {"1:", 0},     {"1 ", 0},
        {"2    7", 0},    {"", 0},          {"00002", 2},      {"000021", 2}, {"123456", 12345},
        {"32767", 32767}, {"-9999", -9999}, {"-32768", -3276},  // the sixth character is cut
    };
    for (const Case& c : cases) {
        ResetProgramState();
        DoorSysLines lines;
        lines.port = c.line;
        ReadDoorSysText(lines.Text());
        EXPECT_EQ(DoorInfo.PortNumber, c.port) << '"' << c.line << '"';
        EXPECT_EQ(DoorInfo.LocalMode, c.port == 0) << '"' << c.line << '"';
        EXPECT_EQ(DoorInfo.FossilPort, c.port - 1) << '"' << c.line << '"';
    }
}

TEST_F(DropFileTest, SpeedAndLimitLines) {
    struct Case {
        std::string speed;
        std::string limit;
        std::uint16_t baud;
        std::int16_t minutes;
    } cases[] = {
        {"2400", "30", 2400, 30},
        {"65535", "3", 65535, 5},
        {"0", "0", 0, 5},
        {"", "-20", 0, 5},
        {"115200", "", 11520, 5},
        {"9600 ", "5", 0, 5},
        {"$FFFF", "6", 65535, 6},
        {"14400", "32767", 14400, 32767},
        {"19200", "-32768", 19200, 5},
        {"38400", "1440", 38400, 1440},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        DoorSysLines lines;
        lines.speed = c.speed;
        lines.limit = c.limit;
        ReadDoorSysText(lines.Text());
        EXPECT_EQ(DoorInfo.BaudRate, c.baud) << '"' << c.speed << '"';
        EXPECT_EQ(DoorInfo.TimeLimit, c.minutes) << '"' << c.limit << '"';
        EXPECT_EQ(DoorInfo.MinutesLeft, c.minutes) << '"' << c.limit << '"';
    }
}

TEST_F(DropFileTest, GraphicsLineMustBeExactlyM) {
    struct Case {
        std::string line;
        bool ansi;
    } cases[] = {
        {"M", false},      {"m", true},  {"M ", true}, {" M", true}, {"MONO", true},
        {"MXXXXXX", true}, {"GR", true}, {"", true},   {"1", true},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        DoorInfo.AnsiMode = false;  // set before the file is read
        DoorSysLines lines;
        lines.graphics = c.line;
        ReadDoorSysText(lines.Text());
        EXPECT_EQ(DoorInfo.AnsiMode, c.ansi) << '"' << c.line << '"';
        EXPECT_TRUE(DoorInfo.HotKeys);
    }
}

TEST_F(DropFileTest, NameIsCutTo30WithItsBlanks) {
    DoorSysLines lines;
    lines.name = "  " + std::string(26, 'N') + "  TAIL";
    ReadDoorSysText(lines.Text());
    EXPECT_EQ(DoorInfo.CallerName, "  " + std::string(26, 'N') + "  ");
    EXPECT_EQ(DoorInfo.PortNumber, 2);  // the cut rest of line 1 is not read as line 2
}

TEST_F(DropFileTest, LineGroupsTheLastOneStands) {
    DoorSysLines first;
    first.graphics = "M";
    DoorSysLines second{"SECOND CALLER", "3", "9600", "20", "GR", "x"};
    ReadDoorSysText(first.Text() + second.Text());
    EXPECT_EQ(DoorInfo.CallerName, "SECOND CALLER");
    EXPECT_EQ(DoorInfo.PortNumber, 3);
    EXPECT_EQ(DoorInfo.BaudRate, 9600);
    EXPECT_EQ(DoorInfo.TimeLimit, 20);
    EXPECT_FALSE(DoorInfo.AnsiMode);  // a later group cannot turn it back on

    // A short last group: its missing lines read as empty text.
    ResetProgramState();
    ReadDoorSysText(first.Text() + DosText({"SHORT", "4"}));
    EXPECT_EQ(DoorInfo.CallerName, "SHORT");
    EXPECT_EQ(DoorInfo.PortNumber, 4);
    EXPECT_EQ(DoorInfo.BaudRate, 0);
    EXPECT_EQ(DoorInfo.TimeLimit, 5);
    EXPECT_FALSE(DoorInfo.AnsiMode);

    // An empty seventh line starts a second group that runs the door locally.
    ResetProgramState();
    ReadDoorSysText(DoorSysLines{}.Text() + "\r\n");
    EXPECT_EQ(DoorInfo.CallerName, "");
    EXPECT_TRUE(DoorInfo.LocalMode);
    EXPECT_EQ(DoorInfo.TimeLimit, 5);

    // Ctrl-Z ends the file: what follows is never read.
    ResetProgramState();
    ReadDoorSysText(DoorSysLines{}.Text() + "\x1a" + second.Text());
    EXPECT_EQ(DoorInfo.CallerName, "JOHN CALLER");
    EXPECT_EQ(DoorInfo.PortNumber, 2);
}

TEST_F(DropFileTest, EmptyDoorSysKeepsTheStartValues) {
    ReadDoorSysText("");
    EXPECT_EQ(DoorInfo.CallerName, "");
    EXPECT_EQ(DoorInfo.PortNumber, 0);
    EXPECT_EQ(DoorInfo.FossilPort, 0);
    EXPECT_FALSE(DoorInfo.LocalMode);
    EXPECT_EQ(DoorInfo.TimeLimit, 0);
    EXPECT_EQ(DoorInfo.MinutesLeft, 0);
    EXPECT_TRUE(DoorInfo.AnsiMode);
    EXPECT_TRUE(DoorInfo.HotKeys);
    EXPECT_EQ(CallPorts(m_, FossilInitialise), std::vector<std::uint16_t>{0});
}

TEST_F(DropFileTest, LineFeedsAloneMakeOneLongLine) {
    ReadDoorSysText("JOHN\n2\n2400\n30\nM\n1\n");
    EXPECT_EQ(DoorInfo.CallerName, "JOHN\n2\n2400\n30\nM\n1\n");
    EXPECT_TRUE(DoorInfo.LocalMode);
    EXPECT_EQ(DoorInfo.TimeLimit, 5);
    EXPECT_TRUE(DoorInfo.AnsiMode);
}

TEST_F(DropFileTest, DoorSysIsPreferredAndDorinfoTakenOnlyWithoutIt) {
    m_.AddFile("DORINFO.DEF", Text(Dorinfo()));
    ReadDoorSysText(DoorSysLines{}.Text());
    EXPECT_EQ(DoorInfo.CallerName, "JOHN CALLER");

    ResetProgramState();
    sim::SimMachine fresh;
    fresh.AddFile("dorinfo.def", Text(Dorinfo()));
    ReadDoorSys();
    EXPECT_EQ(DoorInfo.CallerName, "JOHN SMITH");
}

TEST_F(DropFileTest, DorinfoForAFossilCaller) {
    m_.AttachFossilCaller(1);
    ReadDorinfoText(Text(Dorinfo()));
    EXPECT_EQ(DoorInfo.CallerName, "JOHN SMITH");
    EXPECT_EQ(DoorInfo.PortNumber, 2);
    EXPECT_EQ(DoorInfo.FossilPort, 1);
    EXPECT_EQ(DoorInfo.BaudRate, 19200);
    EXPECT_EQ(DoorInfo.TimeLimit, 45);
    EXPECT_EQ(DoorInfo.MinutesLeft, 45);
    EXPECT_TRUE(DoorInfo.AnsiMode);
    EXPECT_TRUE(DoorInfo.HotKeys);
    EXPECT_TRUE(DoorInfo.FossilActive);
    EXPECT_FALSE(DoorInfo.LocalMode);
    EXPECT_FALSE(CrtDirectVideo());
    EXPECT_EQ(CallPorts(m_, FossilInitialise), std::vector<std::uint16_t>{1});
}

TEST_F(DropFileTest, DorinfoPortFromTheFourthCharacter) {
    struct Case {
        std::string line;
        std::int16_t port;
    } cases[] = {
        {"COM2", 2}, {"COM1:", 1}, {"com4", 4}, {"COM12", 1}, {"XYZ3", 3}, {"COM0", 0},
        {"COM", 0},  {"COMX", 0},  {"", 0},     {"COM 2", 0}, {"   9", 9},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        DorinfoLines lines = Dorinfo();
        lines[3] = c.line;
        ReadDorinfoText(Text(lines));
        EXPECT_EQ(DoorInfo.PortNumber, c.port) << '"' << c.line << '"';
        EXPECT_EQ(DoorInfo.LocalMode, c.port == 0) << '"' << c.line << '"';
        EXPECT_EQ(DoorInfo.FossilPort, c.port - 1) << '"' << c.line << '"';
    }
}

TEST_F(DropFileTest, DorinfoSpeedIsTheTextBeforeTheFirstBlank) {
    struct Case {
        std::string line;
        std::uint16_t baud;
    } cases[] = {
        {"19200 BAUD,N,8,1", 19200},
        {"115200 BAUD,N,8,1", 11520},
        {"2400 ", 2400},
        {"2400", 0},
        {" 2400 BAUD", 0},
        {"FAST BAUD", 0},
        {"24OO BAUD", 0},
        {"0 BAUD", 0},
        {"$4B0 BAUD", 1200},
        {"38400  BAUD", 38400},
        {"", 0},
        // A blank beyond the 80 characters read is no blank at all.
        {std::string(80, '1') + " BAUD", 0},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        DorinfoLines lines = Dorinfo();
        lines[4] = c.line;
        ReadDorinfoText(Text(lines));
        EXPECT_EQ(DoorInfo.BaudRate, c.baud) << '"' << c.line << '"';
    }
}

TEST_F(DropFileTest, DorinfoNameIsFirstBlankLastCutTo30) {
    DorinfoLines lines = Dorinfo();
    lines[6] = std::string(20, 'F');
    lines[7] = std::string(20, 'L');
    ReadDorinfoText(Text(lines));
    EXPECT_EQ(DoorInfo.CallerName, std::string(20, 'F') + " " + std::string(9, 'L'));

    ResetProgramState();
    lines[6] = "";
    lines[7] = "";
    ReadDorinfoText(Text(lines));
    EXPECT_EQ(DoorInfo.CallerName, " ");
}

TEST_F(DropFileTest, DorinfoGraphicsLineMustBeExactly1) {
    struct Case {
        std::string line;
        bool ansi;
    } cases[] = {{"1", false}, {"0", true}, {"2", true}, {"", true}, {"1 ", true}, {"11", true}};
    for (const Case& c : cases) {
        ResetProgramState();
        DorinfoLines lines = Dorinfo();
        lines[9] = c.line;
        ReadDorinfoText(Text(lines));
        EXPECT_EQ(DoorInfo.AnsiMode, c.ansi) << '"' << c.line << '"';
    }
}

TEST_F(DropFileTest, DorinfoSecurityLevelIsATokenThatMayShiftTheLinesAfterIt) {
    struct Case {
        std::string security;
        std::int16_t limit;
    } cases[] = {
        {"100", 45},
        {"  \t-5  whatever follows", 45},
        {"$7FFF", 45},
        {"-32768", 45},
        // An empty line 11 takes its token from line 12, and the limit from line 13.
        {"", 25},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        DorinfoLines lines = Dorinfo();
        lines[10] = c.security;
        lines[12] = "25";
        ReadDorinfoText(Text(lines));
        EXPECT_EQ(DoorInfo.TimeLimit, c.limit) << '"' << c.security << '"';
        EXPECT_EQ(DoorInfo.BaudRate, 19200) << '"' << c.security << '"';
    }
}

TEST_F(DropFileTest, DorinfoWithOneMoreLineIsReadAsTwoGroups) {
    DorinfoLines lines = Dorinfo();
    lines[9] = "1";
    for (const std::string& extra : {std::string(), std::string("EXTRA")}) {
        ResetProgramState();
        ReadDorinfoText(Text(lines) + extra + "\r\n");
        EXPECT_EQ(DoorInfo.PortNumber, 0);
        EXPECT_TRUE(DoorInfo.LocalMode);
        EXPECT_EQ(DoorInfo.BaudRate, 0);
        EXPECT_EQ(DoorInfo.TimeLimit, 5);
        EXPECT_EQ(DoorInfo.CallerName, " ");
        EXPECT_FALSE(DoorInfo.AnsiMode);  // set off by the first group
    }
}

TEST_F(DropFileTest, FatalDropFilesEndTheProgramQuietlyWithZero) {
    struct Case {
        std::string what;
        std::string doorSys;  // empty: no DOOR.SYS
        std::string dorinfo;  // empty: no DORINFO.DEF
    };
    auto doorSys = [](std::string DoorSysLines::*line, std::string value) {
        DoorSysLines lines;
        lines.*line = std::move(value);
        return lines.Text();
    };
    auto dorinfo = [](std::size_t index, std::string value) {
        DorinfoLines lines = Dorinfo();
        lines[index] = std::move(value);
        return Text(lines);
    };
    const Case cases[] = {
        {"neither file", "", ""},
        {"port 32768", doorSys(&DoorSysLines::port, "32768"), ""},
        {"port $8000", doorSys(&DoorSysLines::port, "$8000"), ""},
        {"port 99999", doorSys(&DoorSysLines::port, "99999"), ""},
        {"speed 65536", doorSys(&DoorSysLines::speed, "65536"), ""},
        {"speed -1", doorSys(&DoorSysLines::speed, "-1"), ""},
        {"limit 40000", doorSys(&DoorSysLines::limit, "40000"), ""},
        {"limit 99999", doorSys(&DoorSysLines::limit, "99999"), ""},
        {"DORINFO speed 99999", "", dorinfo(4, "99999 BAUD")},
        {"DORINFO speed -1", "", dorinfo(4, "-1 BAUD")},
        {"DORINFO security letters", "", dorinfo(10, "SYSOP")},
        {"DORINFO security 12abc", "", dorinfo(10, "12abc")},
        {"DORINFO security 40000", "", dorinfo(10, "40000")},
        {"DORINFO limit 32768", "", dorinfo(11, "32768")},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        sim::SimMachine fresh;
        if (!c.doorSys.empty()) fresh.AddFile("DOOR.SYS", c.doorSys);
        if (!c.dorinfo.empty()) fresh.AddFile("DORINFO.DEF", c.dorinfo);
        Reached = false;
        EXPECT_EQ(fresh.Run(ReadWithDoorExit), 0) << c.what;
        EXPECT_FALSE(Reached) << c.what;
        EXPECT_EQ(fresh.ConsoleOutput(), "") << c.what;
        EXPECT_EQ(fresh.CountFossilCalls(FossilInitialise), 0) << c.what;
        EXPECT_EQ(ExitHook, nullptr) << c.what;
    }
}

TEST_F(DropFileTest, FatalEndsAreRealRunTimeErrorsUnderneath) {
    // Without the door's exit in the hook the run time reports them.
    EXPECT_EQ(m_.Run([] { ReadDoorSys(); }), ErrorFileNotOpen);
    EXPECT_EQ(m_.ConsoleOutput().find("Runtime error 103"), 0u);
}

TEST_F(DropFileTest, AnUnreadableDropFileIsFatal) {
    m_.AddFile("DOOR.SYS", DoorSysLines{}.Text());
    m_.FailReadsAfter("DOOR.SYS", 0);
    m_.AddFile("DORINFO.DEF", Text(Dorinfo()));  // not a way out: DOOR.SYS did open
    ExpectFatal("DOOR.SYS read error");

    ResetProgramState();
    sim::SimMachine fresh;
    fresh.AddFile("DORINFO.DEF", Text(Dorinfo()));
    fresh.FailReadsAfter("DORINFO.DEF", 10);
    Reached = false;
    EXPECT_EQ(fresh.Run(ReadWithDoorExit), 0);
    EXPECT_FALSE(Reached);
    EXPECT_EQ(fresh.ConsoleOutput(), "");
}

TEST_F(DropFileTest, StartTimeAndEndMinute) {
    struct Case {
        int hour, minute, second;
        std::string limit;
        std::int16_t start, end;
        bool crosses;
    } cases[] = {
        {23, 0, 0, "60", 1380, 1440, true},
        {23, 0, 0, "59", 1380, 1439, false},
        {0, 0, 0, "30", 0, 30, false},
        {10, 15, 59, "30", 615, 645, false},
        {12, 0, 0, "1500", 720, 2220, true},
        {23, 59, 59, "1", 1439, 1444, true},
        // An end beyond 16 bits stays at the last minute that fits.
        {12, 0, 0, "32767", 720, 32767, true},
        {0, 0, 0, "32767", 0, 32767, true},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        m_.SetTime(c.hour, c.minute, c.second, 990);
        DoorSysLines lines;
        lines.limit = c.limit;
        ReadDoorSysText(lines.Text());
        const std::string what =
            std::to_string(c.hour) + ":" + std::to_string(c.minute) + " limit " + c.limit;
        EXPECT_EQ(DoorInfo.StartHour, c.hour) << what;
        EXPECT_EQ(DoorInfo.StartMinuteOfDay, c.start) << what;
        EXPECT_EQ(DoorInfo.EndMinuteOfDay, c.end) << what;
        EXPECT_EQ(DoorInfo.CrossesMidnight, c.crosses) << what;
    }
}

}  // namespace
}  // namespace doortest
