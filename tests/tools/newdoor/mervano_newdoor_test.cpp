// mervano-newdoor: a sysop's door directory copied from a sample, never over anything and
// never through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/tool_runs.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;

const std::string NewDoor = MERVANO_NEWDOOR_PATH;

mode_t CurrentUmask() {
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Every entry below `dir`, as "name" or "name/" for a directory, in order.
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        names.push_back(fs::relative(entry.path(), dir).string() +
                        (entry.is_directory() && !entry.is_symlink() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ToolsNewDoor : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(sample_ / "dropfiles");
        WriteFile(sample_ / "MERVANO.CNF", "1\r\n1\r\nACME\r\n");
        WriteFile(sample_ / "MENU1.ANS", std::string("\x1b[0;1;33m\xC9\xCD\r\n\x1a", 12));
        WriteFile(sample_ / "dropfiles" / "DOOR.SYS", "JOHN DOE\r\n1\r\n2400\r\n30\r\nGR\r\n1\r\n");
    }

    TempDir dir_;
    fs::path sample_ = dir_.Path() / "sample";
};

TEST_F(ToolsNewDoor, CopiesTheSampleAndSaysWhatToDoNext) {
    fs::create_symlink("/etc/passwd", sample_ / "link");
    const fs::path door = dir_.Path() / "door";
    const RunResult run = RunTool({NewDoor, "--sample", sample_.string(), door.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(Listing(door), (std::vector<std::string>{"MENU1.ANS", "MERVANO.CNF", "dropfiles/",
                                                       "dropfiles/DOOR.SYS"}));
    for (const char* name : {"MERVANO.CNF", "MENU1.ANS", "dropfiles/DOOR.SYS"}) {
        EXPECT_EQ(ReadFile(door / name), ReadFile(sample_ / name)) << name;
        EXPECT_EQ(ModeOf(door / name), 0644 & ~CurrentUmask()) << name;
    }
    EXPECT_EQ(ModeOf(door), 0755 & ~CurrentUmask());
    EXPECT_EQ(ModeOf(door / "dropfiles"), 0755 & ~CurrentUmask());
    EXPECT_EQ(run.err, "mervano-newdoor: not copied, neither a file nor a directory: " +
                           (sample_ / "link").string() + "\n");
    for (const std::string& step : std::vector<std::string>{
             "Made the door directory " + door.string() + " (3 files from " + sample_.string() +
                 ")",
             "cd " + door.string() + " && mervano", "chown -R BOARDUSER " + door.string(),
             "mervano-launch DROPFILE " + door.string(), std::string("man mervano.cnf")}) {
        EXPECT_NE(run.out.find(step), std::string::npos) << step << "\n" << run.out;
    }
}

TEST_F(ToolsNewDoor, AnEmptyDirectoryIsFilledAndARelativeNameShownInFull) {
    const fs::path door = dir_.Path() / "my door";
    fs::create_directory(door);
    const RunResult run =
        RunTool({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" --sample sample 'my door'", "sh",
                 dir_.Path().string(), NewDoor});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(door / "MERVANO.CNF"), "1\r\n1\r\nACME\r\n");
    EXPECT_NE(run.out.find("cd '" + door.string() + "' && mervano"), std::string::npos)
        << "a path with a blank is quoted for the shell\n"
        << run.out;
}

// Whatever is in the way stays as it was, and nothing is written where a link points.
TEST_F(ToolsNewDoor, RefusesWhatIsInTheWayAndChangesNothing) {
    const fs::path elsewhere = dir_.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path full = dir_.Path() / "full";
    fs::create_directory(full);
    WriteFile(full / "MERVANO.CNF", "mine");
    const fs::path file = dir_.Path() / "file";
    WriteFile(file, "mine");
    const fs::path link = dir_.Path() / "link";
    fs::create_directory_symlink(elsewhere, link);
    const fs::path dangling = dir_.Path() / "dangling";
    fs::create_symlink(dir_.Path() / "nowhere", dangling);

    const struct {
        fs::path target;
        std::string says;
    } cases[] = {
        {full, "already exists and is not empty; nothing was changed"},
        {file, "exists and is not a directory; nothing was changed"},
        {link, "is a symbolic link; nothing was changed"},
        {dangling, "is a symbolic link; nothing was changed"},
        {dir_.Path() / "no" / "parent", "make the folder it goes in first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const RunResult run = RunTool({NewDoor, "--sample", sample_.string(), c.target.string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("mervano-newdoor: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.target.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(Listing(full), std::vector<std::string>{"MERVANO.CNF"});
    EXPECT_EQ(ReadFile(full / "MERVANO.CNF"), "mine");
    EXPECT_EQ(ReadFile(file), "mine");
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_FALSE(fs::exists(dir_.Path() / "nowhere"));
    EXPECT_FALSE(fs::exists(dir_.Path() / "no"));
}

// A copy that fails halfway takes back what it made: a sample nested past the depth limit
// fails after the files above the limit were copied.
TEST_F(ToolsNewDoor, AFailedCopyLeavesNothingBehind) {
    fs::path deep = sample_;
    for (int level = 0; level < 20; ++level) {
        deep /= "d";
        fs::create_directory(deep);
        WriteFile(deep / "FILE", "x");
    }
    const fs::path made = dir_.Path() / "made";
    const fs::path empty = dir_.Path() / "empty";
    fs::create_directory(empty);
    for (const fs::path& target : {made, empty}) {
        SCOPED_TRACE(target);
        const RunResult run = RunTool({NewDoor, "--sample", sample_.string(), target.string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("folders deep"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was left behind"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::is_empty(empty));
}

TEST_F(ToolsNewDoor, ANewDirectoryInsideTheSampleIsNotCopiedIntoItself) {
    const fs::path door = sample_ / "door";
    const RunResult run = RunTool({NewDoor, "--sample", sample_.string(), door.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Listing(door), (std::vector<std::string>{"MENU1.ANS", "MERVANO.CNF", "dropfiles/",
                                                       "dropfiles/DOOR.SYS"}));
}

TEST_F(ToolsNewDoor, NoSampleOrNoDirectoryGiven) {
    // Beside the built program there is no installed sample.
    const RunResult missing = RunTool({NewDoor, (dir_.Path() / "door").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("is missing; reinstall the door, or give one with --sample DIR"),
              std::string::npos)
        << missing.err;
    EXPECT_FALSE(fs::exists(dir_.Path() / "door"));

    const RunResult none = RunTool({NewDoor});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.err,
              "mervano-newdoor: expected the door directory to make\n"
              "usage: mervano-newdoor [--sample DIR] <door-directory>\n");
}

}  // namespace
}  // namespace toolstest
