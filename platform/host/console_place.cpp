#include "platform/host/console_place.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/directory_names.h"
#include "base/unique_fd.h"

namespace host {

namespace {

constexpr std::string_view Prefix = "node";
constexpr std::string_view Suffix = ".sock";

// A decimal number of at most `digits` digits, no sign, no leading zero, within [1, max].
bool ParseNumber(std::string_view text, std::size_t digits, unsigned long max,
                 unsigned long& value) {
    if (text.empty() || text.size() > digits || text[0] == '0') return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 1 && value <= max;
}

bool FitsSocketAddress(const std::string& path) {
    return path.size() < sizeof(sockaddr_un{}.sun_path);
}

// The canonical form of `dir` when nobody but root and this user can change what it names:
// every directory from the root down is theirs and writable by nobody else, or sticky (as
// /tmp is, where nobody can move away what another user made). Empty otherwise. Another
// user then cannot put a link or a directory of theirs in its place between a check and a
// use.
std::string CanonicalAndOnlyOurs(const std::string& dir) {
    const auto onlyOurs = [](const std::string& step) {
        struct stat st {};
        if (::lstat(step.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
        return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
    };
    char resolved[PATH_MAX];
    if (::realpath(dir.c_str(), resolved) == nullptr || !onlyOurs("/")) return std::string();
    std::string path = resolved;
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        if (!onlyOurs(path.substr(0, end))) return std::string();
        if (end == std::string::npos) return path;
    }
}

}  // namespace

std::string ConsoleSocketName::Text() const {
    return std::string(Prefix) + std::to_string(node) + "-" + std::to_string(pid) +
           std::string(Suffix);
}

std::optional<ConsoleSocketName> ConsoleSocketName::Parse(std::string_view name) {
    if (!name.starts_with(Prefix) || !name.ends_with(Suffix)) return std::nullopt;
    name.remove_prefix(Prefix.size());
    name.remove_suffix(Suffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view nodeText = name.substr(0, dash);
    unsigned long node = 0;
    unsigned long pid = 0;
    if (nodeText != "0" && !ParseNumber(nodeText, 5, 65535, node)) return std::nullopt;
    if (!ParseNumber(name.substr(dash + 1), 10, 0x7FFFFFFF, pid)) return std::nullopt;
    return ConsoleSocketName{static_cast<unsigned>(node), static_cast<pid_t>(pid)};
}

unsigned NodeOfDirectory(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    unsigned long node = 0;
    if (!last.starts_with(Prefix) || !ParseNumber(last.substr(Prefix.size()), 5, 65535, node))
        return 0;
    return static_cast<unsigned>(node);
}

std::vector<std::string> ConsoleDirectoryCandidates() {
    std::vector<std::string> dirs;
    // The runtime directory counts only as an absolute path, as its definition asks.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') dirs.push_back(std::string(runtime) + "/mervano");
    dirs.emplace_back("/run/mervano");
    dirs.push_back("/tmp/mervano-" + std::to_string(::geteuid()));
    return dirs;
}

bool IsPrivateDirectory(const std::string& dir, bool anyOwner) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::geteuid() && !(anyOwner && ::geteuid() == 0)) return false;
    return (st.st_mode & 077) == 0;
}

std::string MakeConsoleDirectory(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        const std::size_t slash = candidate.rfind('/');
        if (slash == std::string::npos || slash + 1 == candidate.size()) continue;
        // Named from here on by its parent's canonical path, which nobody else can change:
        // the socket made in it later lands in the directory checked now.
        const std::string parent =
            CanonicalAndOnlyOurs(slash == 0 ? "/" : candidate.substr(0, slash));
        if (parent.empty()) continue;
        std::string dir = (parent == "/" ? std::string() : parent) + candidate.substr(slash);
        // Room left for the longest socket name.
        if (!FitsSocketAddress(dir + "/node65535-2147483647.sock")) continue;
        // mkdir never follows a link in the last component and fails on anything there;
        // whatever is there, made by us or not, is then checked as it stands.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) continue;
        if (IsPrivateDirectory(dir)) return dir;
    }
    return std::string();
}

bool ProcessAlive(pid_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

SocketProbe ProbeSocket(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || !FitsSocketAddress(path))
        return SocketProbe::Unknown;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return SocketProbe::Unknown;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(fd);
    if (r == 0) return SocketProbe::Listening;
    // EAGAIN: a door whose queue of callers is full is still there.
    return error == ECONNREFUSED ? SocketProbe::Refused : SocketProbe::Unknown;
}

void RemoveStaleSockets(const std::string& dir, unsigned ownNode) {
    // Names are removed from the directory as it was opened, not through its path, which a
    // link or another directory may have taken meanwhile (root's console cleans every
    // user's).
    const base::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) return;
    std::vector<std::string> names;
    try {
        names = base::NamesIn(fd.Get());
    } catch (const std::system_error&) {
        return;  // nothing is removed from a directory that cannot be read
    }
    for (const std::string& entry : names) {
        const auto name = ConsoleSocketName::Parse(entry);
        if (!name) continue;
        const bool mine = ownNode != 0 && name->node == ownNode;
        // A refused connection from a living process is a door on its way out: its own
        // end removes the socket, unless it is the node this door now serves. A name with
        // this process's number is an earlier process's: this one has made none yet.
        if (!mine && name->pid != ::getpid() && ProcessAlive(name->pid)) continue;
        const std::string path = dir + "/" + entry;
        // One that another cleaner took first is gone as wanted.
        if (ProbeSocket(path) == SocketProbe::Refused) (void)::unlinkat(fd.Get(), entry.c_str(), 0);
    }
}

}  // namespace host
