// The files of the current directory as the host's DOS finds them.
#include "platform/host/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace host {
namespace {

class HostFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mervano-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        saved_ = cwd;
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(saved_.c_str()), 0);
        std::filesystem::remove_all(dir_);
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string ReadAll(HostFileStore& files, int handle) {
        std::string out;
        std::uint8_t buf[3];
        int n;
        while ((n = files.Read(handle, buf, sizeof buf)) > 0) out.append(buf, buf + n);
        EXPECT_EQ(n, 0);
        return out;
    }
    std::string dir_;
    std::string saved_;
};

TEST_F(HostFilesTest, NamesMatchWithoutRegardToCase) {
    Write("door.sys", "lower");
    Write("Menu1.Ans", "mixed");
    HostFileStore files;
    for (const char* name : {"DOOR.SYS", "door.sys", "Door.Sys"}) {
        const int h = files.Open(name);
        ASSERT_GE(h, 0) << name;
        EXPECT_EQ(ReadAll(files, h), "lower");
        files.Close(h);
    }
    const int h = files.Open("MENU1.ANS");
    ASSERT_GE(h, 0);
    EXPECT_EQ(ReadAll(files, h), "mixed");
    files.Close(h);
    EXPECT_EQ(files.Open("MENU1.AN"), -1) << "the whole name must match";
    EXPECT_EQ(files.Open("MENU1.ANSI"), -1);
    EXPECT_EQ(files.Open("MENU2.ANS"), -1);
}

TEST_F(HostFilesTest, ExactCaseWinsOverOtherSpellings) {
    Write("mervano.cnf", "lower");
    Write("MERVANO.CNF", "upper");
    HostFileStore files;
    int h = files.Open("mervano.cnf");
    EXPECT_EQ(ReadAll(files, h), "lower");
    files.Close(h);
    h = files.Open("MERVANO.CNF");
    EXPECT_EQ(ReadAll(files, h), "upper");
    files.Close(h);
    // Neither spelled so: the first in byte order, every time.
    h = files.Open("Mervano.Cnf");
    EXPECT_EQ(ReadAll(files, h), "upper");
    files.Close(h);
}

TEST_F(HostFilesTest, OnlyRegularFilesOpen) {
    ASSERT_EQ(::mkdir((dir_ + "/DOOR.SYS").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((dir_ + "/DORINFO.DEF").c_str(), 0600), 0);
    HostFileStore files;
    EXPECT_EQ(files.Open("DOOR.SYS"), -1);
    EXPECT_EQ(files.Open("dorinfo.def"), -1) << "a FIFO must neither open nor hang";
}

TEST_F(HostFilesTest, HandlesNotHandedOutReadAsErrors) {
    Write("A.TXT", "abc");
    HostFileStore files;
    std::uint8_t buf[4];
    EXPECT_EQ(files.Read(STDIN_FILENO, buf, sizeof buf), -1);
    const int h = files.Open("a.txt");
    ASSERT_GE(h, 0);
    files.Close(h);
    EXPECT_EQ(files.Read(h, buf, sizeof buf), -1) << "a closed handle reads nothing";
    files.Close(h);  // a second close is harmless
}

}  // namespace
}  // namespace host
