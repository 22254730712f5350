#include "tools/gateway/ssh/host_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/regular_file.h"
#include "base/replace_file.h"
#include "base/unique_fd.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

// An OpenSSH private key is a few hundred bytes; a file far larger is no key.
constexpr std::size_t KeyFileLimit = 64 * 1024;
constexpr mode_t OthersBits = S_IRWXG | S_IRWXO;

[[noreturn]] void Fail(const fs::path& path, const std::string& what, const std::string& remedy) {
    throw HostKeyError("SSH host key " + path.string() + ": " + what + "; " + remedy);
}

// The key file's text; empty with `missing` set when there is no file.
std::string ReadKeyFile(const fs::path& path, bool& missing) {
    missing = false;
    base::UniqueFd file;
    try {
        // Never through a link; a FIFO put in the key's place does not hold the start.
        file = base::OpenRegularFile(AT_FDCWD, path.string(), KeyFileLimit, O_NOFOLLOW);
    } catch (const base::FileReadError& fault) {
        if (fault.Why() == base::FileReadError::Cause::CannotOpen && fault.Error() == ENOENT) {
            missing = true;
            return {};
        }
        if (fault.Why() == base::FileReadError::Cause::NotRegular) {
            Fail(path, "is " + fault.Detail() + ", not a key file",
                 "give the key file itself with --ssh-host-key");
        }
        Fail(path, fault.Detail(),
             "the key must belong to the user the gateway runs as (--user), mode 600");
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) Fail(path, std::strerror(errno), "check the file");
    if ((status.st_mode & OthersBits) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        Fail(path, std::string("is open to other users (mode ") + mode + ")",
             "chmod 600 " + path.string());
    }
    try {
        return base::ReadAtMost(file.Get(), KeyFileLimit, path.string());
    } catch (const base::FileReadError& fault) {
        Fail(path, fault.Detail(), "give a key file with --ssh-host-key");
    }
}

// A new key at `path`: written under a temporary name of its own, exclusively and through no
// link, then renamed into place.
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
    const std::string where = path.has_parent_path() ? path.parent_path().string() : ".";
    const base::UniqueFd directory(open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    try {
        if (!directory.Valid()) throw std::system_error(errno, std::generic_category(), where);
        base::ReplaceFileAt(directory.Get(), path.filename().string(), text, S_IRUSR | S_IWUSR);
    } catch (const std::system_error& fault) {
        explicit_bzero(text.data(), text.size());
        Fail(path, std::string("cannot be made: ") + fault.code().message(),
             "give a file in a directory the gateway's user may write with --ssh-host-key");
    }
    explicit_bzero(text.data(), text.size());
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
