// The files of the current directory, found without regard to case as DOS would, read
// only, and only regular files.
#pragma once

#include <array>
#include <climits>
#include <string>

#include "platform/machine.h"

namespace host {

// Told of the program's file opens, for the host's account of how the program ended.
class FileWatcher {
  public:
    virtual ~FileWatcher() = default;
    virtual void Opened(std::string_view name, int handle) = 0;
    virtual void OpenFailed(std::string_view name) = 0;
    virtual void Closed(int handle) = 0;
};

class HostFileStore : public FileStore {
  public:
    HostFileStore() { open_.fill(-1); }
    explicit HostFileStore(FileWatcher* watcher) : watcher_(watcher) { open_.fill(-1); }
    ~HostFileStore() override;
    int Open(std::string_view name) override;
    int Read(int handle, std::uint8_t* buffer, std::size_t count) override;
    void Close(int handle) override;

    // The program keeps at most a drop file or a screen and a listing open at once.
    static constexpr std::size_t MaxOpen = 16;

  private:
    int OpenFile(std::string_view name);
    bool Known(int handle) const;

    // Only descriptors handed out here are read or closed; -1 is a free slot.
    std::array<int, MaxOpen> open_;
    FileWatcher* watcher_ = nullptr;
    char found_[NAME_MAX + 1];  // the directory's spelling of the name last looked up
};

// Two names are the same file name when they differ only in the case of a to z, as DOS
// takes them.
bool SameCaseless(std::string_view a, std::string_view b);

// The directory entry matching name without regard to case: an exact match first, then
// the first in byte order; empty when there is none.
std::string FindCaseless(const char* directory, std::string_view name);

}  // namespace host
