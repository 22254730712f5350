// The node's working directory and the six-line DOOR.SYS written into it.
#include <gtest/gtest.h>

#include "tools/common/door_sys_writer.h"
#include "tools/common/work_dir.h"
#include "tools_support.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;

tools::CallInfo Caller(std::string name, bool local, long baud, long minutes, bool ansi) {
    tools::CallInfo call;
    call.callerName = std::move(name);
    call.local = local;
    call.baudRate = baud;
    call.minutesLeft = minutes;
    call.ansi = ansi;
    call.node = 4;
    return call;
}

TEST(ToolsDoorSys, SixLinesTheDoorReads) {
    const std::vector<std::pair<tools::CallInfo, std::string>> cases = {
        {Caller("Jane Doe", false, 38400, 45, true), "Jane Doe\r\n1\r\n38400\r\n45\r\nGR\r\n4\r\n"},
        {Caller("Jane Doe", true, 0, 45, false), "Jane Doe\r\n0\r\n0\r\n45\r\nM\r\n4\r\n"},
        // The door keeps 30 characters and reads speed and minutes into 16-bit fields.
        {Caller("An Extremely Long Caller Name Indeed", false, 115200, 50000, true),
         "An Extremely Long Caller Name \r\n1\r\n65535\r\n9999\r\nGR\r\n4\r\n"},
        // A CR or Ctrl-Z in the name would end the door's line or file early.
        {Caller(" Bad\rName\x1a ", false, -5, -20, true), "BadName\r\n1\r\n0\r\n0\r\nGR\r\n4\r\n"},
    };
    for (const auto& [call, text] : cases) {
        EXPECT_EQ(tools::FormatDoorSys(call), text);
    }
}

TEST(ToolsDoorSys, ReplacesLinksAndOtherSpellings) {
    TempDir dir;
    const fs::path door = dir.Path() / "door";
    const fs::path work = dir.Path() / "work";
    fs::create_directories(door);
    fs::create_directories(work);
    WriteFile(door / "DOOR.SYS", "the door directory's own\r\n");
    fs::create_symlink(door / "DOOR.SYS", work / "DOOR.SYS");
    WriteFile(work / "door.sys", "left by the board\r\n");

    tools::WriteDoorSys(work, Caller("Jane Doe", false, 2400, 30, false));

    EXPECT_FALSE(fs::is_symlink(work / "DOOR.SYS"));
    EXPECT_EQ(ReadFile(work / "DOOR.SYS"), "Jane Doe\r\n1\r\n2400\r\n30\r\nM\r\n4\r\n");
    EXPECT_EQ(ReadFile(door / "DOOR.SYS"), "the door directory's own\r\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"DOOR.SYS"});
}

class ToolsWorkDir : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(door / "node1");
        for (const char* name : {"MERVANO.CNF", "MENU1.ANS", "menu1.asc", "MERVANO.AAA", "door.sys",
                                 "DOOR32.SYS", "DORINFO1.DEF"}) {
            WriteFile(door / name, std::string("door's ") + name);
        }
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    fs::path door = dir.Path() / "door";
    fs::path work = dir.Path() / "door" / "node3";
};

TEST_F(ToolsWorkDir, LinksTheDoorsFilesButNoDropFilesOrDirectories) {
    tools::PrepareWorkDir(door, work);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"MENU1.ANS", "MERVANO.AAA", "MERVANO.CNF", "menu1.asc"}));
    for (const auto& name : Names()) {
        EXPECT_TRUE(fs::is_symlink(work / name)) << name;
        EXPECT_EQ(fs::read_symlink(work / name), door / name);
        EXPECT_EQ(ReadFile(work / name), "door's " + name);
    }
}

TEST_F(ToolsWorkDir, ReuseRenewsLinksDropsDanglingOnesKeepsRealFiles) {
    fs::create_directories(work);
    WriteFile(work / "MERVANO.CNF", "node 3's own configuration");
    WriteFile(dir.Path() / "elsewhere", "elsewhere");
    fs::create_symlink(dir.Path() / "elsewhere", work / "MENU1.ANS");
    fs::create_symlink(door / "MENU9.ANS", work / "MENU9.ANS");

    tools::PrepareWorkDir(door, work);

    EXPECT_EQ(Names(),
              (std::vector<std::string>{"MENU1.ANS", "MERVANO.AAA", "MERVANO.CNF", "menu1.asc"}));
    EXPECT_FALSE(fs::is_symlink(work / "MERVANO.CNF"));
    EXPECT_EQ(ReadFile(work / "MERVANO.CNF"), "node 3's own configuration");
    EXPECT_EQ(fs::read_symlink(work / "MENU1.ANS"), door / "MENU1.ANS");
    EXPECT_EQ(ReadFile(dir.Path() / "elsewhere"), "elsewhere");
}

}  // namespace
}  // namespace toolstest
