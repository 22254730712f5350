// Where a door offers its local console, and how a console finds it: one Unix socket per
// door, named for its node and process, in a directory only its user can enter.
//
// The door's directory is the first of these that is, or can be made, a directory of its
// user's with mode 0700 (a link, one someone else made, or one in a parent that someone else
// may change, is passed over):
//   $XDG_RUNTIME_DIR/mervano, /run/mervano, <tmp>/mervano-<uid>
// where <tmp> is $MERVANO_TMPDIR when that is an absolute path, /tmp otherwise. Anyone may
// make <tmp>/mervano-<uid> before the door does; when it is there and not the door's to use,
// the door takes a directory of its own beside it, <tmp>/mervano-<uid>-XXXXXX (the first of
// its user's found there, or a fresh one), so that nobody can switch another's console off.
//
// A console looks in every one of these (a sysop's login session and a board's door need
// not agree on XDG_RUNTIME_DIR) that it can trust: a directory of the user who looks, in
// parents nobody else may change; for root also another user's directory that only root can
// have put there (/run/mervano given to a service's user), never one in a place anyone may
// write, such as /tmp.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A socket's name within the directory: "node<N>-<pid>.sock", node 0 when it is unknown.
struct ConsoleSocketName {
    unsigned node = 0;
    pid_t pid = 0;

    std::string Text() const;
    static std::optional<ConsoleSocketName> Parse(std::string_view name);
};

// The node a door serves, from its working directory: a directory named node<N> (N from 1
// to 65535, as the launcher and the gateway make them) is node N; any other is node 0.
unsigned NodeOfDirectory(std::string_view path);

// The door directory a door in `workDir` runs for: where its MERVANO.CNF links to (the
// launcher and the gateway link the door's files into a node directory, wherever that is),
// else the parent of a node directory, else `workDir` itself (a board running the door in
// its own directory). Canonical when it can be resolved.
std::string DoorDirectoryOf(const std::string& workDir);

// The places above for one user.
struct ConsolePlaces {
    std::vector<std::string> fixed;  // $XDG_RUNTIME_DIR/mervano (when set), /run/mervano
    std::string temporaryRoot;       // <tmp>
    uid_t user = 0;

    // <tmp>/mervano-<uid>
    std::string Fallback() const;
    // `name` has the form of a directory of this user's beside the fallback.
    bool IsOwnBesideFallback(std::string_view name) const;
};
// For this process's user, from its environment.
ConsolePlaces ConsolePlacesFromEnvironment();

enum class DirectoryTrust {
    Trusted,
    Missing,
    Unreachable,  // lstat failed otherwise
    Link,
    NotADirectory,
    OtherOwner,        // another user's, and not one root gave them
    OpenToOthers,      // group or others may enter it
    ChangeableParent,  // someone else could put another directory in its place
};

struct DirectoryVerdict {
    DirectoryTrust trust = DirectoryTrust::Missing;
    uid_t owner = 0;
    mode_t mode = 0;
    int error = 0;     // for Unreachable
    std::string path;  // canonical, when Trusted
};

// Whether `looker` may use `dir` as a console directory (see above).
DirectoryVerdict JudgeConsoleDirectory(const std::string& dir, uid_t looker);
// One clause for the sysop: "/tmp/mervano-1000 belongs to another user (uid 1001)".
std::string DescribeVerdict(const std::string& dir, const DirectoryVerdict& verdict);

// For a door: the directory to offer its console in (empty when none can be had), and a line
// for the sysop when the fallback was passed over for one beside it.
struct ConsoleDirectoryChoice {
    std::string dir;
    std::string notice;
};
ConsoleDirectoryChoice MakeConsoleDirectory(const ConsolePlaces& places);

// For a console: the directories to look in (canonical, each once), and a clause for each
// place that exists but is not looked in.
struct ConsoleLook {
    std::vector<std::string> dirs;
    std::vector<std::string> notes;
};
ConsoleLook ConsoleDirectoriesToLookIn(const ConsolePlaces& places);

// The process behind a socket name is still there.
bool ProcessAlive(pid_t pid);

enum class SocketProbe {
    Listening,  // a door answers on it
    Refused,    // nothing listens: what a door that died without cleaning up leaves
    Unknown,    // not a socket, or no answer in time: left alone
};
// Connects to the socket at `path` and lets go again.
SocketProbe ProbeSocket(const std::string& path);

// Removes the sockets in `dir` (not a link) that nothing listens on any more and whose
// process is gone or, for `ownNode` (not 0), that name that node: a node runs one door at a
// time.
void RemoveStaleSockets(const std::string& dir, unsigned ownNode);

}  // namespace host
