// Where a door offers its local console, and how a console finds it: one Unix socket per
// door, named for its node and process, in a directory only its user can enter.
//
// The directory is the first of these that is, or can be made, a directory of this user's
// with mode 0700 (a link, one someone else made, or one in a parent that someone else may
// change, is passed over):
//   $XDG_RUNTIME_DIR/mervano, /run/mervano, /tmp/mervano-<uid>.
// A console looks in all three, since a sysop's login session and a board's door need not
// agree on XDG_RUNTIME_DIR.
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

// The candidate directories in the order above (those that cannot be named are left out).
std::vector<std::string> ConsoleDirectoryCandidates();

// True when `dir` is a real directory (no link), owned by this user, that nobody else may
// enter or change. A console run by root also takes one of another user's (root may
// watch every door).
bool IsPrivateDirectory(const std::string& dir, bool anyOwner = false);

// For a door: the first candidate that is, or can be made, private, in a parent that only
// root and this user can change (every directory up to the root theirs and writable by
// nobody else, or sticky); its path through the parent's canonical one. Empty when none is.
std::string MakeConsoleDirectory(
    const std::vector<std::string>& candidates = ConsoleDirectoryCandidates());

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
