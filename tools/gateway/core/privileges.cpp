#include "tools/gateway/core/privileges.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tools {

UserAccount BecomeUser(const std::string& user) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    const int status = getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (found == nullptr) {
        throw std::runtime_error("--user " + user + ": " +
                                 (status == 0 ? "no such user" : std::strerror(status)));
    }
    const auto fail = [&](const char* step) {
        throw std::runtime_error("--user " + user + ": " + step + ": " + std::strerror(errno) +
                                 " (start the gateway as root to use --user)");
    };
    if (initgroups(entry.pw_name, entry.pw_gid) != 0) fail("initgroups");
    if (setgid(entry.pw_gid) != 0) fail("setgid");
    if (setuid(entry.pw_uid) != 0) fail("setuid");
    if (entry.pw_uid != 0 && (setuid(0) == 0 || seteuid(0) == 0)) {
        throw std::runtime_error("--user " + user + ": root could be taken back; not running");
    }
    // A user without a home of its own is at home in the root directory, as login has it.
    const bool homeless = entry.pw_dir == nullptr || entry.pw_dir[0] == '\0';
    return {entry.pw_name, homeless ? "/" : entry.pw_dir};
}

}  // namespace tools
