// The door's console socket in this process, attached to from child processes as the sysop's
// console attaches: who may attach.
#include "platform/host/console_server.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/screen.h"
#include "support/e2e_console.h"

namespace host {
namespace {

// The server announces connections with SIGIO, whose default would end the test program.
class SigioIgnored {
  public:
    SigioIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGIO, &ignore, &before_);
    }
    ~SigioIgnored() { sigaction(SIGIO, &before_, nullptr); }
    SigioIgnored(const SigioIgnored&) = delete;
    SigioIgnored& operator=(const SigioIgnored&) = delete;

  private:
    struct sigaction before_ {};
};

// The first message a console gets on `path` as user `uid` (root stays root), served by
// `server` meanwhile; empty when none comes.
std::string FirstMessageAs(uid_t uid, gid_t gid, const std::string& path, ConsoleServer& server) {
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
            _exit(2);
        }
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            _exit(3);
        }
        pollfd in{fd, POLLIN, 0};
        char message[64];
        const ssize_t n = poll(&in, 1, 10000) > 0 ? recv(fd, message, sizeof message, 0) : 0;
        if (n > 0 && write(answer[1], message, static_cast<std::size_t>(n)) != n) _exit(4);
        _exit(0);
    }
    close(answer[1]);
    LocalScreen screen;
    std::string got;
    pollfd from{answer[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (got.empty() && std::chrono::steady_clock::now() < deadline) {
        server.Serve(screen);
        if (poll(&from, 1, 10) <= 0) continue;
        char buffer[64];
        const ssize_t n = read(answer[0], buffer, sizeof buffer);
        if (n <= 0) break;
        got.assign(buffer, static_cast<std::size_t>(n));
    }
    close(answer[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the console's step " << WEXITSTATUS(status) << " failed";
    return got;
}

// The socket's own directory keeps everyone else out; a process of another user that reaches
// the socket anyway (its directory opened up by mistake) is told no and let go.
TEST(HostConsoleServer, OnlyTheDoorsOwnUserAndRootMayAttach) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's console is tested only as root: only root may act as "
                        "another user";
    }
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user nobody to attach as";
    e2e::RuntimeDirectory run;
    SigioIgnored quiet;
    ConsoleServer server;
    std::string why;
    std::string notice;
    ConsoleHello who;
    who.node = 7;
    ASSERT_TRUE(server.Start(who, why, notice)) << why;
    const std::string root = run.Sockets().substr(0, run.Sockets().rfind('/'));
    for (const std::string& dir : {root, run.Sockets()}) ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
    ASSERT_EQ(chmod(server.Path().c_str(), 0666), 0);

    const std::string other = FirstMessageAs(nobody->pw_uid, nobody->pw_gid, server.Path(), server);
    ASSERT_FALSE(other.empty()) << "another user's console heard nothing";
    const auto bye =
        DecodeBye(std::span(reinterpret_cast<const std::uint8_t*>(other.data()), other.size()));
    EXPECT_EQ(bye, ConsoleBye::NotAllowed) << "another user's console was let in";
    EXPECT_FALSE(server.Watched());

    const std::string own = FirstMessageAs(0, 0, server.Path(), server);
    const auto hello =
        DecodeHello(std::span(reinterpret_cast<const std::uint8_t*>(own.data()), own.size()));
    ASSERT_TRUE(hello.has_value()) << "the door's own user was refused";
    EXPECT_EQ(hello->node, 7u);
    EXPECT_EQ(hello->pid, getpid());
    server.Stop();
}

}  // namespace
}  // namespace host
