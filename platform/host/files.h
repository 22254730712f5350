// The files of the current directory, found without regard to case as DOS would, read
// only, and only regular files.
#pragma once

#include <array>
#include <climits>
#include <string>

#include "base/caseless_name.h"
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

// Names as DOS takes them, from the common floor, where the tools find them too.
using base::FindCaseless;
using base::SameCaseless;

}  // namespace host
