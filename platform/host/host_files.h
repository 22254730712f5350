// The files of the current directory, found without regard to case as DOS would, read
// only, and only regular files.
#pragma once

#include <set>
#include <string>

#include "platform/machine.h"

namespace host {

class HostFileStore : public FileStore {
  public:
    ~HostFileStore() override;
    int Open(std::string_view name) override;
    int Read(int handle, std::uint8_t* buffer, std::size_t count) override;
    void Close(int handle) override;

  private:
    std::set<int> open_;  // only descriptors handed out here are read or closed
};

// The directory entry matching name without regard to case: an exact match first, then
// the first in byte order; empty when there is none.
std::string FindCaseless(const char* directory, std::string_view name);

}  // namespace host
