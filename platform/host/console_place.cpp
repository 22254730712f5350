#include "platform/host/console_place.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/caseless_name.h"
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

// Room left in `dir` for the longest socket name.
bool RoomForSockets(const std::string& dir) {
    return FitsSocketAddress(dir + "/node65535-2147483647.sock");
}

std::string Join(const std::string& dir, std::string_view name) {
    return (dir == "/" ? std::string() : dir) + "/" + std::string(name);
}

// `path` without its last component ("." for a bare name), and that component.
std::string ParentOf(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LeafOf(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CanonicalOr(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// A directory on the way to a console directory that nobody but root and `user` can change:
// theirs, and writable by nobody else, or sticky when `stickyCounts` (as /tmp is, where
// nobody can move away what another user made).
bool OnlyOurs(const std::string& step, uid_t user, bool stickyCounts) {
    struct stat st {};
    if (::lstat(step.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != 0 && st.st_uid != user) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (stickyCounts && (st.st_mode & S_ISVTX) != 0);
}

// The canonical form of `dir` when every directory from the root down to it is OnlyOurs
// (`dir` itself counted sticky only when `stickyLast`); empty otherwise. Another user then
// cannot put a link or a directory of theirs in the place of what it names between a check
// and a use.
std::string CanonicalAndOnlyOurs(const std::string& dir, uid_t user, bool stickyLast) {
    char resolved[PATH_MAX];
    if (::realpath(dir.c_str(), resolved) == nullptr) return std::string();
    std::string path = resolved;
    if (!OnlyOurs("/", user, path != "/" || stickyLast)) return std::string();
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const bool last = end == std::string::npos;
        if (!OnlyOurs(path.substr(0, end), user, !last || stickyLast)) return std::string();
        if (last) return path;
    }
}

// The door may take `dir`: trusted, its user's own, with room for its sockets.
bool DoorMayTake(const DirectoryVerdict& verdict, uid_t user) {
    return verdict.trust == DirectoryTrust::Trusted && verdict.owner == user &&
           RoomForSockets(verdict.path);
}

// For a door: `candidate` made (when missing) in a parent nobody else can change, and judged.
// Missing when it cannot be made there.
DirectoryVerdict TakeCandidate(const std::string& candidate, uid_t user) {
    const std::string parent = CanonicalAndOnlyOurs(ParentOf(candidate), user, true);
    if (parent.empty()) return DirectoryVerdict{};
    // Named from here on by its parent's canonical path, which nobody else can change: the
    // socket made in it later lands in the directory checked now.
    const std::string dir = Join(parent, LeafOf(candidate));
    if (!RoomForSockets(dir)) return DirectoryVerdict{};
    // mkdir never follows a link in the last component and fails on anything there;
    // whatever is there, made by us or not, is then judged as it stands.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return DirectoryVerdict{};
    return JudgeConsoleDirectory(dir, user);
}

// The names in `dir` that are directories of the user's own beside the fallback, in byte
// order; none when it cannot be read.
std::vector<std::string> BesideFallback(const ConsolePlaces& places, const std::string& dir) {
    const base::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> found;
    if (!fd.Valid()) return found;
    try {
        for (std::string& name : base::NamesIn(fd.Get()))
            if (places.IsOwnBesideFallback(name)) found.push_back(std::move(name));
    } catch (const std::system_error&) {
        return found;
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A directory of the door's own beside the fallback: one made before, or a fresh one.
std::string TakeBesideFallback(const ConsolePlaces& places) {
    const std::string root = CanonicalAndOnlyOurs(places.temporaryRoot, places.user, true);
    if (root.empty()) return std::string();
    for (const std::string& name : BesideFallback(places, root)) {
        const DirectoryVerdict verdict = JudgeConsoleDirectory(Join(root, name), places.user);
        if (DoorMayTake(verdict, places.user)) return verdict.path;
    }
    std::string fresh = LeafOf(places.Fallback()) + "-XXXXXX";
    fresh = Join(root, fresh);
    if (!RoomForSockets(fresh) || ::mkdtemp(fresh.data()) == nullptr) return std::string();
    const DirectoryVerdict verdict = JudgeConsoleDirectory(fresh, places.user);
    return DoorMayTake(verdict, places.user) ? verdict.path : std::string();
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

std::string DoorDirectoryOf(const std::string& workDir) {
    const std::string config = base::FindCaseless(workDir.c_str(), "MERVANO.CNF");
    if (!config.empty()) {
        char target[PATH_MAX];
        const std::string link = Join(workDir, config);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0) {
            const std::string to(target, static_cast<std::size_t>(n));
            return CanonicalOr(ParentOf(to[0] == '/' ? to : Join(workDir, to)));
        }
    }
    if (NodeOfDirectory(workDir) != 0) return CanonicalOr(ParentOf(workDir));
    return CanonicalOr(workDir);
}

std::string ConsolePlaces::Fallback() const {
    return Join(temporaryRoot, "mervano-" + std::to_string(user));
}

bool ConsolePlaces::IsOwnBesideFallback(std::string_view name) const {
    const std::string prefix = "mervano-" + std::to_string(user) + "-";
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) return false;
    for (const char c : name.substr(prefix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

ConsolePlaces ConsolePlacesFromEnvironment() {
    ConsolePlaces places;
    places.user = ::geteuid();
    // The runtime directory counts only as an absolute path, as its definition asks.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') places.fixed.push_back(Join(runtime, "mervano"));
    places.fixed.emplace_back("/run/mervano");
    // A variable of the program's own, as tmux has one, rather than TMPDIR: a sysop's shell
    // and a board's door would often disagree on that, and miss each other.
    const char* tmp = std::getenv("MERVANO_TMPDIR");
    places.temporaryRoot = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    while (places.temporaryRoot.size() > 1 && places.temporaryRoot.back() == '/')
        places.temporaryRoot.pop_back();
    return places;
}

DirectoryVerdict JudgeConsoleDirectory(const std::string& dir, uid_t looker) {
    DirectoryVerdict verdict;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        verdict.error = errno;
        verdict.trust = errno == ENOENT || errno == ENOTDIR ? DirectoryTrust::Missing
                                                            : DirectoryTrust::Unreachable;
        return verdict;
    }
    verdict.owner = st.st_uid;
    verdict.mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
        verdict.trust = DirectoryTrust::Link;
        return verdict;
    }
    if (!S_ISDIR(st.st_mode)) {
        verdict.trust = DirectoryTrust::NotADirectory;
        return verdict;
    }
    std::string parent;
    if (st.st_uid == looker) {
        parent = CanonicalAndOnlyOurs(ParentOf(dir), looker, true);
    } else if (looker == 0) {
        // Another user's directory in a parent only root can write: root put it there for
        // them. In a sticky one (/tmp) anyone may have made it.
        parent = CanonicalAndOnlyOurs(ParentOf(dir), 0, false);
        if (parent.empty()) {
            verdict.trust = DirectoryTrust::OtherOwner;
            return verdict;
        }
    } else {
        verdict.trust = DirectoryTrust::OtherOwner;
        return verdict;
    }
    if ((st.st_mode & 077) != 0) {
        verdict.trust = DirectoryTrust::OpenToOthers;
        return verdict;
    }
    if (parent.empty()) {
        verdict.trust = DirectoryTrust::ChangeableParent;
        return verdict;
    }
    verdict.trust = DirectoryTrust::Trusted;
    verdict.path = Join(parent, LeafOf(dir));
    return verdict;
}

std::string DescribeVerdict(const std::string& dir, const DirectoryVerdict& verdict) {
    switch (verdict.trust) {
        case DirectoryTrust::Trusted:
            return dir + " is a console directory";
        case DirectoryTrust::Missing:
            return dir + " does not exist";
        case DirectoryTrust::Unreachable:
            return dir + " cannot be looked at: " + std::strerror(verdict.error);
        case DirectoryTrust::Link:
            return dir + " is a symbolic link";
        case DirectoryTrust::NotADirectory:
            return dir + " is not a directory";
        case DirectoryTrust::OtherOwner:
            return dir + " belongs to another user (uid " + std::to_string(verdict.owner) + ")";
        case DirectoryTrust::OpenToOthers: {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(verdict.mode));
            return dir + " is open to other users (mode " + mode + ")";
        }
        case DirectoryTrust::ChangeableParent:
            return dir + " lies in a directory other users may change";
    }
    return dir + " is not a console directory";
}

ConsoleDirectoryChoice MakeConsoleDirectory(const ConsolePlaces& places) {
    for (const std::string& candidate : places.fixed) {
        const DirectoryVerdict verdict = TakeCandidate(candidate, places.user);
        if (DoorMayTake(verdict, places.user)) return {verdict.path, std::string()};
    }
    const std::string fallback = places.Fallback();
    const DirectoryVerdict verdict = TakeCandidate(fallback, places.user);
    if (DoorMayTake(verdict, places.user)) return {verdict.path, std::string()};
    // Missing: it could not be made where it belongs, nor could one beside it.
    if (verdict.trust == DirectoryTrust::Missing) return {};
    const std::string beside = TakeBesideFallback(places);
    if (beside.empty()) return {};
    return {beside, DescribeVerdict(fallback, verdict) + ": the console is offered in " + beside +
                        " instead, where mervano-console finds it; remove " + fallback +
                        ", or give the doors /run/mervano or XDG_RUNTIME_DIR"};
}

ConsoleLook ConsoleDirectoriesToLookIn(const ConsolePlaces& places) {
    ConsoleLook look;
    const auto take = [&look](const std::string& path) {
        if (std::find(look.dirs.begin(), look.dirs.end(), path) == look.dirs.end())
            look.dirs.push_back(path);
    };
    std::vector<std::string> candidates = places.fixed;
    const std::string fallback = places.Fallback();
    candidates.push_back(fallback);
    for (const std::string& dir : candidates) {
        const DirectoryVerdict verdict = JudgeConsoleDirectory(dir, places.user);
        if (verdict.trust == DirectoryTrust::Trusted) {
            take(verdict.path);
        } else if (verdict.trust != DirectoryTrust::Missing) {
            look.notes.push_back(DescribeVerdict(dir, verdict) +
                                 (dir == fallback ? ", so this user's doors use one of their own "
                                                    "beside it"
                                                  : ""));
        }
    }
    // Those beside the fallback are this user's only when they say so by their owner; any
    // other is passed over without a word (anyone may make a name like theirs).
    const std::string root = CanonicalOr(places.temporaryRoot);
    for (const std::string& name : BesideFallback(places, root)) {
        const DirectoryVerdict verdict = JudgeConsoleDirectory(Join(root, name), places.user);
        if (verdict.trust == DirectoryTrust::Trusted && verdict.owner == places.user)
            take(verdict.path);
    }
    return look;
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
