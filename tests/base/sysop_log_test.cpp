// The sysop's line in the system log and on standard error.
#include "base/sysop_log.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/tool_runs.h"

namespace toolstest {
namespace {

TEST(BaseSysopLog, OneEscapedLineInTheSystemLogAndOnStandardError) {
    TempDir dir;
    LogSocket log(dir.Path() / "log");
    ASSERT_TRUE(log.Bound());
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const base::SysopLog sysop("mervano-test", err[1], (dir.Path() / "log").string());

    sysop.Write(base::LogLevel::Error, "DOOR.SYS names \x1b[2Jnobody");

    const std::string record = log.Next();
    // Facility user (1), severity error (3); the header journald and rsyslog read.
    EXPECT_EQ(record.rfind("<11>", 0), 0u) << record;
    const std::string tail =
        " mervano-test[" + std::to_string(getpid()) + "]: DOOR.SYS names \\x1b[2Jnobody";
    EXPECT_TRUE(record.ends_with(tail)) << record;
    close(err[1]);
    char buffer[256];
    const ssize_t n = read(err[0], buffer, sizeof buffer);
    close(err[0]);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
              "mervano-test: DOOR.SYS names \\x1b[2Jnobody\n");

    sysop.Write(base::LogLevel::Warning, std::string(5000, 'y'));
    const std::string longRecord = log.Next();
    EXPECT_EQ(longRecord.rfind("<12>", 0), 0u);
    EXPECT_TRUE(longRecord.ends_with(std::string(base::SysopLog::LineLimit - 3, 'y') + "..."));
}

TEST(BaseSysopLog, SameOpenFileTellsTheCallersLine) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int copy = dup(pair[0]);
    EXPECT_TRUE(base::SameOpenFile(pair[0], copy));
    EXPECT_FALSE(base::SameOpenFile(pair[0], pair[1]));
    EXPECT_FALSE(base::SameOpenFile(pair[0], 999));
    close(copy);
    close(pair[0]);
    close(pair[1]);
}

}  // namespace
}  // namespace toolstest
