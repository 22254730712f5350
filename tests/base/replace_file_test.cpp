// A file or a link put in place through a temporary: whatever stood at the name is replaced,
// never followed, and no temporary is left, whether it worked or not.
#include "base/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <system_error>

#include "base/directory_names.h"
#include "base/unique_fd.h"
#include "support/tool_runs.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;

class BaseReplaceFile : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_);
        WriteFile(outside_, "precious");
        fd_.Reset(open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(fd_.Valid());
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names = base::NamesIn(fd_.Get());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir work_;
    fs::path dir_ = work_.Path() / "dir";
    fs::path outside_ = work_.Path() / "outside";
    base::UniqueFd fd_;
};

// What may stand at the name beforehand.
struct Before {
    const char* what;
    std::function<void(const fs::path& at, const fs::path& outside)> make;
};

const Before Standing[] = {
    {"nothing", [](const fs::path&, const fs::path&) {}},
    {"a file", [](const fs::path& at, const fs::path&) { WriteFile(at, "old contents"); }},
    {"a link to a file elsewhere",
     [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); }},
    {"a dangling link",
     [](const fs::path& at, const fs::path& outside) {
         fs::create_symlink(outside.parent_path() / "gone", at);
     }},
};

TEST_F(BaseReplaceFile, AFileReplacesWhateverStoodThereWithoutFollowingIt) {
    for (const Before& before : Standing) {
        SCOPED_TRACE(before.what);
        fs::remove(dir_ / "DOOR.SYS");
        before.make(dir_ / "DOOR.SYS", outside_);
        base::ReplaceFileAt(fd_.Get(), "DOOR.SYS", "new\r\n", 0640);
        EXPECT_FALSE(fs::is_symlink(dir_ / "DOOR.SYS"));
        EXPECT_EQ(ReadFile(dir_ / "DOOR.SYS"), "new\r\n");
        struct stat st {};
        ASSERT_EQ(stat((dir_ / "DOOR.SYS").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777 & ~0640u, 0u);
        EXPECT_EQ(Names(), std::vector<std::string>{"DOOR.SYS"});
        EXPECT_EQ(ReadFile(outside_), "precious");
        EXPECT_FALSE(fs::exists(work_.Path() / "gone"));
    }
}

TEST_F(BaseReplaceFile, ALinkReplacesWhateverStoodThereTheSameWay) {
    for (const Before& before : Standing) {
        SCOPED_TRACE(before.what);
        fs::remove(dir_ / "MENU1.ANS");
        before.make(dir_ / "MENU1.ANS", outside_);
        base::ReplaceLinkAt(fd_.Get(), "MENU1.ANS", "/door/MENU1.ANS");
        EXPECT_EQ(fs::read_symlink(dir_ / "MENU1.ANS"), "/door/MENU1.ANS");
        EXPECT_EQ(Names(), std::vector<std::string>{"MENU1.ANS"});
        EXPECT_EQ(ReadFile(outside_), "precious");
    }
}

TEST_F(BaseReplaceFile, AReplaceThatFailsSaysWhichNameAndLeavesNoTemporary) {
    // A directory with something in it cannot be renamed over.
    fs::create_directories(dir_ / "DOOR.SYS" / "inside");
    const std::function<void()> replaces[] = {
        [&] { base::ReplaceFileAt(fd_.Get(), "DOOR.SYS", "new", 0600); },
        [&] { base::ReplaceLinkAt(fd_.Get(), "DOOR.SYS", "/door/DOOR.SYS"); },
    };
    for (const auto& replace : replaces) {
        try {
            replace();
            ADD_FAILURE() << "replaced a directory";
        } catch (const std::system_error& fault) {
            EXPECT_EQ(std::string(fault.what()).find("DOOR.SYS: "), 0u) << fault.what();
        }
        EXPECT_EQ(Names(), std::vector<std::string>{"DOOR.SYS"});
        EXPECT_TRUE(fs::is_directory(dir_ / "DOOR.SYS" / "inside"));
    }
}

TEST(BaseTemporaryName, TemporariesAreToldFromEveryOtherName) {
    const std::string made = base::TemporaryNameFor("DOOR.SYS");
    EXPECT_TRUE(made.starts_with(".DOOR.SYS.")) << made;
    EXPECT_TRUE(base::IsTemporaryNameFor(made, "DOOR.SYS"));
    EXPECT_FALSE(base::IsTemporaryNameFor(made, "DOOR.SY"));
    EXPECT_FALSE(base::IsTemporaryNameFor(made, "OOR.SYS"));
    EXPECT_NE(made, base::TemporaryNameFor("DOOR.SYS")) << "each one fresh";
    // The longest name a directory holds still has a temporary that fits, told as its own.
    const std::string longest(NAME_MAX, 'x');
    const std::string cut = base::TemporaryNameFor(longest);
    EXPECT_LE(cut.size(), static_cast<std::size_t>(NAME_MAX));
    EXPECT_TRUE(base::IsTemporaryNameFor(cut, longest));

    const std::pair<const char*, bool> names[] = {
        {".link.0a1b2c3d4e5f", true},  // an earlier release's link temporary
        {"..0123456789ab", true},     {"DOOR.SYS", false},
        {".hidden", false},           {".x.0123456789aB", false},  // not the digits it writes
        {".x.0123456789a", false},                                 // one short
        {".x-0123456789ab", false},                                // no dot before them
        {"x.0123456789ab", false},                                 // not hidden
        {".0123456789ab", false},                                  // no dot between
    };
    for (const auto& [name, temporary] : names)
        EXPECT_EQ(base::IsTemporaryName(name), temporary) << name;
}

}  // namespace
}  // namespace toolstest
