// A node's working directory: where the door runs for one caller, with the door's files
// linked in and the call's DOOR.SYS written there. Everything inside it is reached through
// the directory's own descriptor, so that no link the tool did not make is ever followed,
// and a lock on it keeps a second caller off the node while a door runs there.
#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "base/unique_fd.h"

namespace tools {

// A node directory that cannot be used; what() is one line saying why and what to do.
class NodeDirectoryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Another door still runs on the node.
class NodeBusyError : public NodeDirectoryError {
  public:
    using NodeDirectoryError::NodeDirectoryError;
};

class NodeDirectory {
  public:
    // How long a launch waits for the door before it on the same node to finish.
    static constexpr std::chrono::milliseconds DefaultWait{3000};

    // <doorDir>/node<N>, made when it is missing.
    static NodeDirectory ForNode(const std::filesystem::path& doorDir, long node,
                                 std::chrono::milliseconds wait = DefaultWait);
    // The same, <doorDir>/node<N>, with `doorDir` open as `doorDirFd`.
    static NodeDirectory ForNode(int doorDirFd, const std::filesystem::path& doorDir, long node,
                                 std::chrono::milliseconds wait = DefaultWait);
    // A directory the sysop named, made (with its parents) when it is missing.
    static NodeDirectory At(const std::filesystem::path& dir,
                            std::chrono::milliseconds wait = DefaultWait);

    NodeDirectory(NodeDirectory&& other) noexcept;
    NodeDirectory& operator=(NodeDirectory&& other) noexcept;
    NodeDirectory(const NodeDirectory&) = delete;
    NodeDirectory& operator=(const NodeDirectory&) = delete;
    // Releases the lock (unless the descriptor was handed on across exec).
    ~NodeDirectory();

    const std::filesystem::path& Path() const { return path_; }
    // The directory's descriptor, which holds the lock: fchdir to it to enter the node.
    int Fd() const { return fd_.Get(); }

    // Links every regular file of `doorDir` in, drop files, hidden files and directories
    // apart. Links left from an earlier call are renewed, dangling ones removed; a real
    // file here (a per-node MERVANO.CNF, say) stays. NodeDirectoryError on faults.
    void LinkDoorFiles(const std::filesystem::path& doorDir);
    // Writes `content` as `name`: a fresh file under a new name, created exclusively and
    // renamed over whatever `name` was (a link included, which is replaced, not followed).
    // Other spellings of `name` are removed: the door looks names up in any case.
    void WriteFile(std::string_view name, std::string_view content);
    // Whether the node takes a file: one is written and removed again. NodeDirectoryError
    // saying why when it does not (not writable for this user, a full disk, no inodes left).
    void CheckWritable();
    // Keeps the descriptor, and so the lock, open in a program this process executes.
    void HoldAcrossExec();

  private:
    NodeDirectory(std::filesystem::path path, base::UniqueFd fd)
        : path_(std::move(path)), fd_(std::move(fd)) {}
    static NodeDirectory Claim(int parentFd, const std::filesystem::path& parent,
                               const std::string& name, std::chrono::milliseconds wait);

    std::filesystem::path path_;
    base::UniqueFd fd_;
};

}  // namespace tools
