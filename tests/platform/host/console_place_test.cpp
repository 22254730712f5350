// Where a door offers its console: the node it serves, its socket's name, and the private
// directory the socket lives in.
#include "platform/host/console_place.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>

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
        // Other users reach what is made inside, as they reach /tmp.
        chmod(root_.c_str(), 0755);
    }
    ~ConsoleDirectoryTest() override { std::filesystem::remove_all(root_); }

    std::string Made(const std::string& name, mode_t mode, uid_t owner = geteuid()) const {
        std::string path = root_ + "/" + name;
        mkdir(path.c_str(), 0700);
        chmod(path.c_str(), mode);
        EXPECT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
        return path;
    }
    // A door's places with nothing but `fixed` usable: the fallback's place does not exist.
    ConsolePlaces Only(std::vector<std::string> fixed) const {
        return ConsolePlaces{std::move(fixed), root_ + "/no-tmp", geteuid()};
    }

    std::string root_;
};

// Users with no account, for directories another user made (only root can hand them out).
constexpr uid_t Intruder = 65533;
constexpr uid_t BoardUser = 65534;

TEST(ConsolePlace, TheDoorDirectoryIsWhereItsFilesComeFrom) {
    char pattern[] = "/tmp/mervano-place-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const auto made = [&](const std::string& dir) {
        std::filesystem::create_directories(root + "/" + dir);
        return root + "/" + dir;
    };
    const std::string door = made("door");
    close(creat((door + "/MERVANO.CNF").c_str(), 0644));
    close(creat((door + "/mervano.cnf").c_str(), 0644));
    const std::string linked = made("nodes/node3");
    ASSERT_EQ(symlink((door + "/MERVANO.CNF").c_str(), (linked + "/MERVANO.CNF").c_str()), 0);
    const std::string relative = made("elsewhere/work");
    ASSERT_EQ(symlink("../../door/mervano.cnf", (relative + "/Mervano.Cnf").c_str()), 0);
    const std::string copied = made("door/node4");
    close(creat((copied + "/MERVANO.CNF").c_str(), 0644));
    const std::string plain = made("plain");
    struct Case {
        const char* what;
        std::string workDir;
        std::string doorDir;
    } cases[] = {
        {"a node directory elsewhere, its files linked in", linked, door},
        {"a link relative to the working directory, in any case", relative, door},
        {"a node directory with a file of its own", copied, door},
        {"the door's own directory", door, door},
        {"a directory with no door files", plain, plain},
    };
    for (const Case& c : cases) EXPECT_EQ(DoorDirectoryOf(c.workDir), c.doorDir) << c.what;
    std::filesystem::remove_all(root);
}

// Who may use a directory as a console directory: the user who looks, for one of theirs that
// nobody else can change; root also for another user's that only root can have put there.
TEST_F(ConsoleDirectoryTest, ADirectoryIsTrustedByItsOwnerAndByRootOnlyWhereRootAloneWrites) {
    const std::string good = Made("good", 0700);
    const std::string link = root_ + "/link";
    ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
    const std::string file = root_ + "/file";
    close(creat(file.c_str(), 0700));
    Made("open", 0777);
    Made("sticky", 01777);
    using T = DirectoryTrust;
    struct Case {
        std::string dir;
        uid_t looker;
        DirectoryTrust trust;
    } cases[] = {
        {good, geteuid(), T::Trusted},
        {Made("group", 0750), geteuid(), T::OpenToOthers},
        {Made("others", 0701), geteuid(), T::OpenToOthers},
        {link, geteuid(), T::Link},
        {file, geteuid(), T::NotADirectory},
        {root_ + "/missing", geteuid(), T::Missing},
        {Made("open/mervano", 0700), geteuid(), T::ChangeableParent},
        {Made("sticky/mervano", 0700), geteuid(), T::Trusted},
    };
    for (const Case& c : cases) {
        const DirectoryVerdict verdict = JudgeConsoleDirectory(c.dir, c.looker);
        EXPECT_EQ(verdict.trust, c.trust) << DescribeVerdict(c.dir, verdict);
    }
    EXPECT_EQ(JudgeConsoleDirectory(good, geteuid()).path, good);

    if (geteuid() != 0) GTEST_SKIP() << "only root can hand a directory to another user";
    Made("run", 0755);
    Made("theirs", 0700, BoardUser);
    Case others[] = {
        {Made("sticky/mervano-0", 0700, Intruder), 0, T::OtherOwner},
        {Made("run/mervano", 0700, BoardUser), 0, T::Trusted},
        {Made("theirs/mervano", 0700, BoardUser), 0, T::OtherOwner},
        {Made("run/open", 0755, BoardUser), 0, T::OpenToOthers},
        {good, BoardUser, T::OtherOwner},
        {Made("sticky/mervano-65534", 0700, BoardUser), BoardUser, T::Trusted},
    };
    for (const Case& c : others) {
        const DirectoryVerdict verdict = JudgeConsoleDirectory(c.dir, c.looker);
        EXPECT_EQ(verdict.trust, c.trust)
            << c.dir << " seen by uid " << c.looker << ": " << DescribeVerdict(c.dir, verdict);
    }
    EXPECT_EQ(
        DescribeVerdict("/tmp/mervano-0", JudgeConsoleDirectory(root_ + "/sticky/mervano-0", 0)),
        "/tmp/mervano-0 belongs to another user (uid 65533)");
}

TEST_F(ConsoleDirectoryTest, DoorTakesTheFirstCandidateThatIsOrCanBeMadePrivate) {
    const std::string open = Made("open", 0755);
    const std::string target = Made("target", 0700);
    const std::string planted = root_ + "/planted";
    symlink(target.c_str(), planted.c_str());
    const std::string fresh = root_ + "/fresh";
    const ConsoleDirectoryChoice choice =
        MakeConsoleDirectory(Only({open, planted, root_ + "/no/such/parent", fresh}));
    EXPECT_EQ(choice.dir, fresh);
    EXPECT_EQ(choice.notice, "");
    struct stat st {};
    ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "a directory found open is passed over, not changed";
    EXPECT_EQ(MakeConsoleDirectory(Only({open, planted})).dir, "");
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
        EXPECT_EQ(MakeConsoleDirectory(Only({c.parent + "/mervano"})).dir, c.made);
    }

    if (geteuid() != 0) return;  // only root can hand a directory to someone else
    const std::string theirs = Made("theirs", 0755, BoardUser);
    EXPECT_EQ(MakeConsoleDirectory(Only({theirs + "/mervano"})).dir, "")
        << "a parent someone else owns";
    const std::string given = Made("given", 0700, BoardUser);
    EXPECT_EQ(MakeConsoleDirectory(Only({given})).dir, "")
        << "root's door never takes another user's directory, even one root gave them";
}

// Runs `body` in a child process as `uid` (and its group), and returns what it returned.
std::string AsUser(uid_t uid, const std::function<std::string()>& body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        std::string said = "cannot become the user";
        if (setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 &&
            setresuid(uid, uid, uid) == 0)
            said = body();
        const ssize_t n = write(pipeFds[1], said.data(), said.size());
        _exit(n == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string said;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return said;
}

// The last resort is a name in a place anyone may write: a user who makes it first cannot
// switch the door's console off, nor be looked into as though it were the door's.
TEST_F(ConsoleDirectoryTest, AFallbackAnotherUserMadeFirstIsPassedOverForOneOfTheDoorsOwn) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can act as two other users here";
    const std::string tmp = Made("tmp", 01777);
    const ConsolePlaces places{{}, tmp, BoardUser};
    const std::string taken = Made("tmp/mervano-65534", 0700, Intruder);
    const std::string fake = Made("tmp/mervano-65534-AAAAAA", 0700, Intruder);

    // As the board's user: what the door takes, twice, then what a console looks in.
    const std::string said = AsUser(BoardUser, [&] {
        const ConsoleDirectoryChoice first = MakeConsoleDirectory(places);
        const ConsoleDirectoryChoice again = MakeConsoleDirectory(places);
        const ConsoleLook look = ConsoleDirectoriesToLookIn(places);
        std::string text = first.dir + "\n" + again.dir + "\n" + first.notice + "\n";
        for (const std::string& dir : look.dirs) text += "look " + dir + "\n";
        for (const std::string& note : look.notes) text += "note " + note + "\n";
        return text;
    });
    std::istringstream lines(said);
    std::string first, again, notice;
    std::getline(lines, first);
    std::getline(lines, again);
    std::getline(lines, notice);
    ASSERT_TRUE(first.starts_with(tmp + "/mervano-65534-")) << said;
    EXPECT_NE(first, fake);
    EXPECT_EQ(again, first) << "a door takes the one a door of its user made before";
    struct stat st {};
    ASSERT_EQ(lstat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, BoardUser);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(
        notice.find(taken + " belongs to another user (uid 65533): the console is offered in " +
                    first + " instead"),
        0u)
        << notice;
    std::string rest((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, "look " + first + "\nnote " + taken +
                        " belongs to another user (uid 65533), so this user's doors use one of "
                        "their own beside it\n");

    // Root's console does not look into another user's directory named as root's.
    Made("tmp/mervano-0", 0700, Intruder);
    Made("tmp/mervano-0-BBBBBB", 0700, Intruder);
    const ConsoleLook root = ConsoleDirectoriesToLookIn({{}, tmp, 0});
    EXPECT_TRUE(root.dirs.empty());
    ASSERT_EQ(root.notes.size(), 1u);
    EXPECT_EQ(root.notes[0].find(tmp + "/mervano-0 belongs to another user (uid 65533)"), 0u);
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
