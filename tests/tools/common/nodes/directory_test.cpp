// The node's working directory: the door's files linked in, the six-line DOOR.SYS written
// there, links it did not make never followed, and one caller at a time.
#include "tools/common/nodes/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "support/tool_runs.h"
#include "tools/common/nodes/door_sys_writer.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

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

std::vector<std::string> NamesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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

class ToolsNodeDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(door_);
        fs::create_directories(outside_);
        for (const char* name : {"MERVANO.CNF", "MENU1.ANS", "menu1.asc", "MERVANO.AAA", "door.sys",
                                 "DOOR32.SYS", "DORINFO1.DEF", ".hidden"}) {
            WriteFile(door_ / name, std::string("door's ") + name);
        }
        WriteFile(outside_ / "precious", "precious");
    }

    // Nothing outside the door directory was written, moved or removed.
    void ExpectOutsideUntouched() const {
        EXPECT_EQ(NamesIn(outside_), std::vector<std::string>{"precious"});
        EXPECT_EQ(ReadFile(outside_ / "precious"), "precious");
    }

    TempDir dir_;
    fs::path door_ = dir_.Path() / "door";
    fs::path node3_ = door_ / "node3";
    fs::path outside_ = dir_.Path() / "outside";
};

TEST_F(ToolsNodeDirectory, LinksTheDoorsFilesButNoDropFilesHiddenFilesOrDirectories) {
    fs::create_directories(door_ / "node1");
    tools::NodeDirectory node = tools::NodeDirectory::ForNode(door_, 3);
    EXPECT_EQ(node.Path(), node3_);
    node.LinkDoorFiles(door_);
    EXPECT_EQ(NamesIn(node3_),
              (std::vector<std::string>{"MENU1.ANS", "MERVANO.AAA", "MERVANO.CNF", "menu1.asc"}));
    for (const auto& name : NamesIn(node3_)) {
        EXPECT_TRUE(fs::is_symlink(node3_ / name)) << name;
        EXPECT_EQ(fs::read_symlink(node3_ / name), door_ / name);
        EXPECT_EQ(ReadFile(node3_ / name), "door's " + name);
    }
}

TEST_F(ToolsNodeDirectory, ReuseRenewsLinksDropsDanglingAndLeftOverOnesKeepsRealFiles) {
    fs::create_directories(node3_);
    WriteFile(node3_ / "MERVANO.CNF", "node 3's own configuration");
    fs::create_symlink(outside_ / "precious", node3_ / "MENU1.ANS");
    fs::create_symlink(door_ / "MENU9.ANS", node3_ / "MENU9.ANS");
    fs::create_symlink(outside_ / "precious", node3_ / ".DOOR.SYS.0a1b2c3d4e5f");

    tools::NodeDirectory node = tools::NodeDirectory::ForNode(door_, 3);
    node.LinkDoorFiles(door_);

    EXPECT_EQ(NamesIn(node3_),
              (std::vector<std::string>{"MENU1.ANS", "MERVANO.AAA", "MERVANO.CNF", "menu1.asc"}));
    EXPECT_FALSE(fs::is_symlink(node3_ / "MERVANO.CNF"));
    EXPECT_EQ(ReadFile(node3_ / "MERVANO.CNF"), "node 3's own configuration");
    EXPECT_EQ(fs::read_symlink(node3_ / "MENU1.ANS"), door_ / "MENU1.ANS");
    ExpectOutsideUntouched();
}

TEST_F(ToolsNodeDirectory, DoorSysReplacesLinksAndOtherSpellingsWithoutFollowing) {
    fs::create_directories(node3_);
    fs::create_symlink(outside_ / "precious", node3_ / "DOOR.SYS");
    fs::create_symlink(outside_ / "precious", node3_ / "Door.Sys");
    WriteFile(node3_ / "door.sys", "left by the board\r\n");

    tools::NodeDirectory node = tools::NodeDirectory::ForNode(door_, 3);
    tools::WriteDoorSys(node, Caller("Jane Doe", false, 2400, 30, false));

    EXPECT_FALSE(fs::is_symlink(node3_ / "DOOR.SYS"));
    EXPECT_EQ(ReadFile(node3_ / "DOOR.SYS"), "Jane Doe\r\n1\r\n2400\r\n30\r\nM\r\n4\r\n");
    EXPECT_EQ(fs::status(node3_ / "DOOR.SYS").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(NamesIn(node3_), std::vector<std::string>{"DOOR.SYS"});
    EXPECT_EQ(ReadFile(door_ / "door.sys"), "door's door.sys");
    ExpectOutsideUntouched();
}

TEST_F(ToolsNodeDirectory, RefusesANodeThatIsALinkOrNotADirectory) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"link to a directory", [&] { fs::create_directory_symlink(outside_, node3_); },
         "is a symbolic link"},
        {"dangling link", [&] { fs::create_symlink(outside_ / "gone", node3_); },
         "is a symbolic link"},
        {"plain file", [&] { WriteFile(node3_, "a file"); }, "is not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(node3_);
        c.make();
        try {
            tools::NodeDirectory node = tools::NodeDirectory::ForNode(door_, 3);
            node.LinkDoorFiles(door_);
            tools::WriteDoorSys(node, Caller("Jane Doe", false, 2400, 30, false));
            ADD_FAILURE() << "node directory taken";
        } catch (const tools::NodeDirectoryError& fault) {
            EXPECT_NE(std::string(fault.what()).find(c.message), std::string::npos) << fault.what();
            EXPECT_NE(std::string(fault.what()).find(node3_.string()), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(outside_ / "gone"));
        ExpectOutsideUntouched();
    }
    // A node directory the sysop names is held to the same rule, its last part a link.
    fs::remove_all(node3_);
    fs::create_directory_symlink(outside_, dir_.Path() / "named");
    EXPECT_THROW(tools::NodeDirectory::At(dir_.Path() / "named"), tools::NodeDirectoryError);
    ExpectOutsideUntouched();
}

TEST_F(ToolsNodeDirectory, OneDoorAtATimeOnANode) {
    std::optional<tools::NodeDirectory> first = tools::NodeDirectory::ForNode(door_, 3);
    EXPECT_THROW(tools::NodeDirectory::ForNode(door_, 3, milliseconds(0)), tools::NodeBusyError);
    EXPECT_THROW(tools::NodeDirectory::At(node3_, milliseconds(50)), tools::NodeBusyError);
    // Another node is free meanwhile.
    EXPECT_NO_THROW(tools::NodeDirectory::ForNode(door_, 4, milliseconds(0)));

    // A launch that comes while the door before it winds down waits its turn.
    std::thread release([&] {
        std::this_thread::sleep_for(milliseconds(100));
        first.reset();
    });
    EXPECT_NO_THROW(tools::NodeDirectory::ForNode(door_, 3, milliseconds(10000)));
    release.join();
}

}  // namespace
}  // namespace toolstest
