// Where a door offers its console: the node it serves, its socket's name, and the private
// directory the socket lives in.
#include "platform/host/console_place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace host {
namespace {

TEST(ConsolePlace, NodeComesFromANodeDirectoryName) {
    struct Case {
        const char* path;
        unsigned node;
    } cases[] = {
        {"/bbs/doors/mervano/node3", 3},
        {"/bbs/doors/mervano/node3/", 3},
        {"node65535", 65535},
        {"/x/node65536", 0},
        {"/x/node0", 0},
        {"/x/node03", 0},
        {"/x/node", 0},
        {"/x/Node3", 0},
        {"/x/node3x", 0},
        {"/x/node3/work", 0},
        {"/x/nodes", 0},
        {"/", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NodeOfDirectory(c.path), c.node) << c.path;
}

TEST(ConsolePlace, SocketNamesReadBackAndNothingElseReadsAsOne) {
    for (const ConsoleSocketName name : {ConsoleSocketName{3, 4242}, ConsoleSocketName{0, 1},
                                         ConsoleSocketName{65535, 2147483647}}) {
        const auto back = ConsoleSocketName::Parse(name.Text());
        ASSERT_TRUE(back.has_value()) << name.Text();
        EXPECT_EQ(back->node, name.node);
        EXPECT_EQ(back->pid, name.pid);
    }
    EXPECT_EQ((ConsoleSocketName{3, 4242}.Text()), "node3-4242.sock");
    for (const char* other : {"node3-4242.sock.old", ".node3-4242.sock", "node3-0.sock",
                              "node3-.sock", "node-42.sock", "node03-42.sock", "node3_42.sock",
                              "node3-42-1.sock", "node3-2147483648.sock", "node70000-1.sock"})
        EXPECT_FALSE(ConsoleSocketName::Parse(other).has_value()) << other;
}

class ConsoleDirectoryTest : public ::testing::Test {
  protected:
    ConsoleDirectoryTest() {
        char pattern[] = "/tmp/mervano-place-XXXXXX";
        if (mkdtemp(pattern) != nullptr) root_ = pattern;
    }
    ~ConsoleDirectoryTest() override { std::filesystem::remove_all(root_); }

    std::string Made(const std::string& name, mode_t mode) const {
        std::string path = root_ + "/" + name;
        mkdir(path.c_str(), 0700);
        chmod(path.c_str(), mode);
        return path;
    }

    std::string root_;
};

TEST_F(ConsoleDirectoryTest, OnlyADirectoryOfThisUsersThatNobodyElseMayEnterIsPrivate) {
    const std::string good = Made("good", 0700);
    const std::string link = root_ + "/link";
    symlink(good.c_str(), link.c_str());
    const std::string file = root_ + "/file";
    close(creat(file.c_str(), 0700));
    struct Case {
        std::string path;
        bool isPrivate;
    } cases[] = {
        {good, true},
        {Made("group", 0750), false},
        {Made("others", 0701), false},
        {Made("sticky", 01777), false},
        {link, false},
        {file, false},
        {root_ + "/missing", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPrivateDirectory(c.path), c.isPrivate) << c.path;

    if (geteuid() != 0) return;  // only root can hand a directory to someone else
    const std::string theirs = Made("theirs", 0700);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(IsPrivateDirectory(theirs)) << "made by someone else";
    EXPECT_TRUE(IsPrivateDirectory(theirs, true)) << "root's console looks into any";
}

TEST_F(ConsoleDirectoryTest, DoorTakesTheFirstCandidateThatIsOrCanBeMadePrivate) {
    const std::string open = Made("open", 0755);
    const std::string target = Made("target", 0700);
    const std::string planted = root_ + "/planted";
    symlink(target.c_str(), planted.c_str());
    const std::string fresh = root_ + "/fresh";
    EXPECT_EQ(MakeConsoleDirectory({open, planted, root_ + "/no/such/parent", fresh}), fresh);
    struct stat st {};
    ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "a directory found open is passed over, not changed";
    EXPECT_EQ(MakeConsoleDirectory({open, planted}), "");
}

// The directory's parents: whoever may rename or replace one of them could put a link or a
// directory of theirs where the socket is made, between the door's check and its bind.
TEST_F(ConsoleDirectoryTest, APrivateDirectoryOnlyInParentsNobodyElseMayChange) {
    const std::string good = Made("good", 0700);
    const std::string link = root_ + "/link";
    ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
    struct Case {
        const char* what;
        std::string parent;
        std::string made;  // where the directory is made, "" none
    } cases[] = {
        {"a parent of this user's", good, good + "/mervano"},
        {"group may write the parent", Made("group", 0770), ""},
        {"anyone may write the parent", Made("anyone", 0777), ""},
        {"anyone may write the sticky parent", Made("sticky", 01777), root_ + "/sticky/mervano"},
        {"a parent reached through a link", link, good + "/mervano"},
        {"a parent under one anyone may write", Made("anyone", 0777) + "/deeper", ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        mkdir(c.parent.c_str(), 0700);
        std::filesystem::remove(good + "/mervano");
        EXPECT_EQ(MakeConsoleDirectory({c.parent + "/mervano"}), c.made);
    }

    if (geteuid() != 0) return;  // only root can hand a directory to someone else
    const std::string theirs = Made("theirs", 0755);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(MakeConsoleDirectory({theirs + "/mervano"}), "") << "a parent someone else owns";
}

// Cleaning up never follows a link put in the directory's place.
TEST_F(ConsoleDirectoryTest, StaleSocketsAreNotCleanedThroughALink) {
    const std::string sockets = Made("sockets", 0700);
    const std::string stale = sockets + "/node7-2147483646.sock";
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, stale.c_str(), stale.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);  // bound, never listened on: what a door killed outright leaves
    const std::string link = root_ + "/link";
    ASSERT_EQ(symlink(sockets.c_str(), link.c_str()), 0);

    RemoveStaleSockets(link, 7);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(stale)));
    RemoveStaleSockets(sockets, 7);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(stale)));
}

}  // namespace
}  // namespace host
