// A file a program is given: read only when it is a regular file, refused at once when it is
// something else (a FIFO must not hold the program), and bounded.
#include "base/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/tool_runs.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using Cause = base::FileReadError::Cause;

TEST(BaseRegularFile, OnlyARegularFileWithinTheBoundIsRead) {
    TempDir work;
    const fs::path& dir = work.Path();
    WriteFile(dir / "plain", "four");
    WriteFile(dir / "large", "fives");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "plain", dir / "link");
    struct Case {
        std::string path;
        int flags;
        Cause cause;
        std::string detail;
    };
    const Case refused[] = {
        {(dir / "fifo").string(), 0, Cause::NotRegular, "a FIFO"},
        {"/dev/null", 0, Cause::NotRegular, "a device"},
        {(dir / "folder").string(), 0, Cause::NotRegular, "a directory"},
        {(dir / "link").string(), O_NOFOLLOW, Cause::NotRegular, "a symbolic link"},
        {(dir / "large").string(), 0, Cause::TooLarge, "larger than 4 bytes"},
        {(dir / "missing").string(), 0, Cause::CannotOpen, "No such file or directory"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path);
        try {
            base::ReadRegularFile(AT_FDCWD, c.path, 4, c.flags);
            ADD_FAILURE() << "read";
        } catch (const base::FileReadError& fault) {
            EXPECT_EQ(fault.Why(), c.cause);
            EXPECT_EQ(fault.Detail(), c.detail);
            EXPECT_EQ(std::string(fault.what()), c.path + ": " + c.detail);
        }
    }
    EXPECT_EQ(base::ReadRegularFile(AT_FDCWD, (dir / "plain").string(), 4), "four");
    EXPECT_EQ(base::ReadRegularFile(AT_FDCWD, (dir / "link").string(), 4), "four");
    EXPECT_EQ(base::SizeInWords(8 * 1024 * 1024), "8 MB");
    EXPECT_EQ(base::SizeInWords(64 * 1024), "64 KB");
}

}  // namespace
}  // namespace toolstest
