#include "tools/gateway/ssh/host_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tools {

namespace {

namespace fs = std::filesystem;

// An OpenSSH private key is a few hundred bytes; a file far larger is no key.
constexpr std::size_t KeyFileLimit = 64 * 1024;
constexpr mode_t OthersBits = S_IRWXG | S_IRWXO;

[[noreturn]] void Fail(const fs::path& path, const std::string& what, const std::string& remedy) {
    throw HostKeyError("SSH host key " + path.string() + ": " + what + "; " + remedy);
}

std::string ErrnoText() {
    return std::strerror(errno);
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes it now, so that a fault of the close is seen.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

  private:
    int fd_;
};

// The key file's text; empty with `missing` set when there is no file.
std::string ReadKeyFile(const fs::path& path, bool& missing) {
    missing = false;
    // Non-blocking: a FIFO put in the key's place must not hold the start.
    Descriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        if (errno == ENOENT) {
            missing = true;
            return {};
        }
        if (errno == ELOOP) {
            Fail(path, "is a symbolic link", "give the key file itself with --ssh-host-key");
        }
        Fail(path, ErrnoText(),
             "the key must belong to the user the gateway runs as (--user), mode 600");
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) Fail(path, ErrnoText(), "check the file");
    if (!S_ISREG(status.st_mode)) {
        Fail(path, "is not a regular file", "give a key file with --ssh-host-key");
    }
    if ((status.st_mode & OthersBits) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        Fail(path, std::string("is open to other users (mode ") + mode + ")",
             "chmod 600 " + path.string());
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(file.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(path, ErrnoText(), "check the file");
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > KeyFileLimit) Fail(path, "is too large for a key", "give a key file");
    }
    explicit_bzero(buffer, sizeof buffer);
    return text;
}

void WriteAll(int fd, const std::string& text, const fs::path& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(path, "cannot be written: " + ErrnoText(), "check the disk");
        done += static_cast<std::size_t>(n);
    }
}

// A new key at `path`, unless one appears there meanwhile (another gateway starting): then
// that one stands.
void MakeKey(const fs::path& path) {
    ssh_key generated = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &generated) != SSH_OK) {
        Fail(path, "libssh could not make an ed25519 key", "give a key made with ssh-keygen");
    }
    const OwnedKey key(generated);
    char* exported = nullptr;
    if (ssh_pki_export_privkey_base64(key.get(), nullptr, nullptr, nullptr, &exported) != SSH_OK) {
        Fail(path, "libssh could not write the key out", "give a key made with ssh-keygen");
    }
    std::string text(exported);
    explicit_bzero(exported, text.size());
    ssh_string_free_char(exported);

    // mkostemp makes a file of its own (O_EXCL, mode 600): never one someone else laid.
    std::string temporary = path.string() + ".XXXXXX";
    Descriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Get() < 0) {
        Fail(path, "cannot be made: " + ErrnoText(),
             "give a file in a directory the gateway's user may write with --ssh-host-key");
    }
    const auto discard = [&] { unlink(temporary.c_str()); };
    try {
        WriteAll(file.Get(), text, path);
        explicit_bzero(text.data(), text.size());
        if (fsync(file.Get()) != 0 || !file.Close()) {
            Fail(path, "cannot be written: " + ErrnoText(), "check the disk");
        }
    } catch (...) {
        discard();
        throw;
    }
    // A link replaces nothing: a file (or a link) that is there by now is left as it is.
    const bool linked = link(temporary.c_str(), path.c_str()) == 0;
    const int linkError = errno;
    discard();
    if (!linked && linkError != EEXIST) {
        errno = linkError;
        Fail(path, "cannot be made: " + ErrnoText(),
             "give a file in a directory the gateway's user may write with --ssh-host-key");
    }
    Descriptor directory(open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0) fsync(directory.Get());
}

std::string FingerprintOf(const ssh_key key) {
    unsigned char* hash = nullptr;
    std::size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) {
        return "SHA256:?";
    }
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    std::string fingerprint = text != nullptr ? text : "SHA256:?";
    ssh_string_free_char(text);
    return fingerprint;
}

}  // namespace

std::string HostKey::Describe() const {
    return "256 " + fingerprint + " " + path.string() + " (ED25519)";
}

HostKey LoadHostKey(const fs::path& path, bool make) {
    HostKey host;
    host.path = path;
    bool missing = false;
    std::string text = ReadKeyFile(path, missing);
    if (missing) {
        if (!make) {
            Fail(path, "there is none yet", "the gateway makes it on its first start with --ssh");
        }
        MakeKey(path);
        host.made = true;
        text = ReadKeyFile(path, missing);
        if (missing) Fail(path, "is gone again", "check who else writes there");
    }
    ssh_key imported = nullptr;
    const int status =
        ssh_pki_import_privkey_base64(text.c_str(), nullptr, nullptr, nullptr, &imported);
    explicit_bzero(text.data(), text.size());
    host.key.reset(imported);
    const std::string remedy =
        "move it away to have one made, or give an ed25519 key without a "
        "passphrase (ssh-keygen -t ed25519 -N '' -f " +
        path.string() + ")";
    if (status != SSH_OK || !host.key) {
        Fail(path, "is no OpenSSH private key the gateway can read", remedy);
    }
    if (ssh_key_type(host.key.get()) != SSH_KEYTYPE_ED25519) {
        Fail(path,
             std::string("is an ") + ssh_key_type_to_char(ssh_key_type(host.key.get())) +
                 " key, not ed25519",
             remedy);
    }
    host.fingerprint = FingerprintOf(host.key.get());
    return host;
}

}  // namespace tools
