// The gateway's SSH host key: ed25519, in OpenSSH's format (ssh-keygen reads it, and a key of
// ssh-keygen's will do). Made on the first start when there is none, by the user the gateway
// runs as, readable by that user alone, and written through no link (a temporary of its own
// beside it, renamed into place). A key that is a link, not a regular file, or open to others
// is refused with a line saying what to do.
#pragma once

#include <libssh/libssh.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace tools {

class HostKeyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct KeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using OwnedKey = std::unique_ptr<std::remove_pointer_t<ssh_key>, KeyFree>;

struct HostKey {
    OwnedKey key;
    std::filesystem::path path;
    std::string fingerprint;  // "SHA256:..." as ssh-keygen -l shows it
    bool made = false;        // made by this start

    // "256 SHA256:... PATH (ED25519)", as ssh-keygen -l shows a key.
    std::string Describe() const;
};

// The key at `path`; with `make`, one is made there first when there is none. HostKeyError
// naming the file, the fault and the remedy when it cannot be had.
HostKey LoadHostKey(const std::filesystem::path& path, bool make);

}  // namespace tools
