// A directory's names read through its descriptor: the same each time, whatever its path
// names meanwhile.
#include "base/directory_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <system_error>

#include "base/unique_fd.h"
#include "support/tool_runs.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BaseDirectoryNames, ListsTheDirectoryOpenedAgainAndAgain) {
    TempDir work;
    const fs::path dir = work.Path() / "dir";
    fs::create_directories(dir / "sub");
    WriteFile(dir / "a", "");
    WriteFile(dir / ".hidden", "");
    const base::UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd.Valid());
    const std::vector<std::string> expected = {".hidden", "a", "sub"};
    EXPECT_EQ(Sorted(base::NamesIn(fd.Get())), expected);
    EXPECT_EQ(Sorted(base::NamesIn(fd.Get())), expected) << "listed again from the start";
    // Its path now names another directory: the one opened is still listed.
    fs::rename(dir, work.Path() / "moved");
    fs::create_directories(dir);
    WriteFile(dir / "impostor", "");
    EXPECT_EQ(Sorted(base::NamesIn(fd.Get())), expected);
}

TEST(BaseDirectoryNames, ADescriptorThatIsNoDirectoryIsAnError) {
    TempDir work;
    WriteFile(work.Path() / "file", "");
    const base::UniqueFd fd(open((work.Path() / "file").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.Valid());
    EXPECT_THROW(base::NamesIn(fd.Get()), std::system_error);
    EXPECT_THROW(base::NamesIn(-1), std::system_error);
}

}  // namespace
}  // namespace toolstest
