// Standard descriptors a program is started without are /dev/null once it has begun: what it
// opens next lands above them.
#include "base/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>

namespace {

// In a child with the descriptors in `closed` shut: what each standard descriptor then
// stands for and the descriptor a file opened afterwards gets, one line each.
std::string AfterStartWithout(const std::set<int>& closed) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        // Nothing allocated here: the test program has threads. The report is put above
        // anything the child opens, and nothing else of the parent's stays open.
        if (dup2(report[1], 100) < 0 || close_range(3, 99, 0) != 0 || close_range(101, ~0U, 0) != 0)
            _exit(1);
        for (int fd = 0; fd <= 2; ++fd)
            if (closed.count(fd) != 0) close(fd);
        base::OpenStandardDescriptors();
        char text[1024];
        std::size_t length = 0;
        for (int fd = 0; fd <= 2; ++fd) {
            char link[] = "/proc/self/fd/0";
            link[sizeof link - 2] = static_cast<char>('0' + fd);
            const ssize_t n = readlink(link, text + length, 256);
            if (n > 0) {
                length += static_cast<std::size_t>(n);
            } else {
                std::memcpy(text + length, "closed", 6);
                length += 6;
            }
            text[length++] = '\n';
        }
        const int opened = open("/proc/self/status", O_RDONLY);
        text[length++] = opened >= 0 && opened < 10 ? static_cast<char>('0' + opened) : '?';
        text[length++] = '\n';
        if (write(100, text, length) < 0) _exit(1);
        _exit(0);
    }
    close(report[1]);
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = read(report[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    waitpid(pid, nullptr, 0);
    return text;
}

std::string Open(int fd) {
    char target[256] = "";
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "closed";
}

TEST(BaseStandardDescriptors, ClosedOnesAreDevNullAndOpenOnesStayAsTheyWere) {
    const std::set<int> cases[] = {{0}, {2}, {1, 2}, {0, 1, 2}};
    for (const std::set<int>& closed : cases) {
        std::string expected;
        for (int fd = 0; fd <= 2; ++fd)
            expected += (closed.count(fd) != 0 ? "/dev/null" : Open(fd)) + "\n";
        expected += "3\n";
        EXPECT_EQ(AfterStartWithout(closed), expected) << closed.size() << " closed";
    }
}

}  // namespace
