// Files reached through DOS: by a bare name in the current directory, in any case.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "support/door_fixture.h"

namespace doortest {
namespace {

using DosFiles = DoorTest;

std::string ReadAll(int handle) {
    std::string bytes;
    std::uint8_t buffer[3];
    int n;
    while ((n = DosRead(handle, buffer, sizeof buffer)) > 0)
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0);
    return bytes;
}

TEST_F(DosFiles, ABareNameOpensInAnyCase) {
    m_.AddFile("Door.Sys", "CONTENT\r\n");
    for (const char* name : {"DOOR.SYS", "door.sys", "dOOR.sYS"}) {
        const int handle = DosOpen(name);
        ASSERT_GE(handle, 0) << name;
        EXPECT_EQ(ReadAll(handle), "CONTENT\r\n");
        EXPECT_EQ(DosRead(handle, nullptr, 0), 0);
        DosClose(handle);
    }
    EXPECT_LT(DosOpen("DOOR.SY"), 0);
    EXPECT_LT(DosOpen("DORINFO.DEF"), 0);
}

TEST_F(DosFiles, ANameThatCouldLeaveTheDirectoryNeverOpens) {
    // Each of these is present in the store, so only the name check can refuse it.
    const std::string names[] = {
        "SUB/DOOR.SYS",  "/DOOR.SYS",
        "SUB\\DOOR.SYS", "C:DOOR.SYS",
        "DOOR.SYS:",     "..",
        "..\\DOOR.SYS",  "DOOR..SYS",
        "..DOOR",        std::string("DOOR\0SYS", 8),
        "DOOR\x01.SYS",  "DOOR.SYS\r\n",
        "\tDOOR.SYS",    "DOOR\x1f",
        "DOOR\x7f",      "",
    };
    for (const std::string& name : names) {
        m_.AddFile(name, "SECRET");
        EXPECT_LT(DosOpen(name), 0) << testing::PrintToString(name);
    }
    // Dots and blanks are part of ordinary names.
    m_.AddFile("MENU1.ANS", "ok");
    m_.AddFile("MERVANO.AAA", "ok");
    m_.AddFile(".HIDDEN", "ok");
    EXPECT_GE(DosOpen("MENU1.ANS"), 0);
    EXPECT_GE(DosOpen("mervano.aaa"), 0);
    EXPECT_GE(DosOpen(".HIDDEN"), 0);
}

TEST_F(DosFiles, TimeOfDayInWholeUnits) {
    m_.SetTime(23, 59, 59, 999);
    const DosTime t = DosGetTime();
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.hundredths, 99);
}

}  // namespace
}  // namespace doortest
