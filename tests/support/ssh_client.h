// An SSH client on libssh for the gateway's tests: a caller's whole way in (connect, login,
// session, pty, shell) a step at a time, so that a test can stop at any step or ask for what
// the gateway refuses (exec, subsystems, forwarding, agent, X11), and the screen read with
// every wait bounded.
#pragma once

#include <libssh/libssh.h>

#include <string>

#include "support/bounded_waits.h"

namespace toolstest {

class SshClient : public BoundedWaits<SshClient> {
  public:
    SshClient() : session_(ssh_new()) {}
    ~SshClient() {
        if (channel_ != nullptr) ssh_channel_free(channel_);
        ssh_disconnect(session_);
        ssh_free(session_);
    }
    SshClient(const SshClient&) = delete;
    SshClient& operator=(const SshClient&) = delete;

    // Connected and through the key exchange, from `source` when given.
    bool Connect(std::uint16_t port, const char* source = nullptr) {
        const bool no = false;
        const long timeout = 5;
        const int portNumber = port;
        ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no);
        ssh_options_set(session_, SSH_OPTIONS_HOST, "127.0.0.1");
        ssh_options_set(session_, SSH_OPTIONS_PORT, &portNumber);
        ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout);
        ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
        if (source != nullptr) ssh_options_set(session_, SSH_OPTIONS_BINDADDR, source);
        return ssh_connect(session_) == SSH_OK;
    }
    // The server's host key as ssh-keygen -l names it ("SHA256:...").
    std::string ServerFingerprint() {
        ssh_key key = nullptr;
        if (ssh_get_server_publickey(session_, &key) != SSH_OK) return {};
        unsigned char* hash = nullptr;
        std::size_t length = 0;
        std::string text;
        if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == SSH_OK) {
            char* fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
            text = fingerprint;
            ssh_string_free_char(fingerprint);
            ssh_clean_pubkey_hash(&hash);
        }
        ssh_key_free(key);
        return text;
    }
    bool Login(const char* user) { return ssh_userauth_none(session_, user) == SSH_AUTH_SUCCESS; }
    bool Session() {
        channel_ = ssh_channel_new(session_);
        return channel_ != nullptr && ssh_channel_open_session(channel_) == SSH_OK;
    }
    bool Pty(const char* term, int columns, int rows) {
        return ssh_channel_request_pty_size(channel_, term, columns, rows) == SSH_OK;
    }
    bool Shell() { return ssh_channel_request_shell(channel_) == SSH_OK; }
    // All the way to the door.
    bool CallIn(std::uint16_t port, const char* user = "ada", const char* source = nullptr) {
        return Connect(port, source) && Login(user) && Session() && Pty("ansi-bbs", 80, 25) &&
               Shell();
    }
    bool Resize(int columns, int rows) {
        return ssh_channel_change_pty_size(channel_, columns, rows) == SSH_OK;
    }

    ssh_session Raw() { return session_; }
    ssh_channel Channel() { return channel_; }
    int Socket() { return ssh_get_fd(session_); }

    void Type(const std::string& keys) {
        ssh_channel_write(channel_, keys.data(), static_cast<std::uint32_t>(keys.size()));
    }
    std::string data;
    bool closed = false;

  private:
    friend class BoundedWaits<SshClient>;

    void ReadSome() {
        char buffer[4096];
        const int n = ssh_channel_read_timeout(channel_, buffer, sizeof buffer, 0, 50);
        if (n > 0) data.append(buffer, static_cast<std::size_t>(n));
        if (n < 0 || ssh_channel_is_eof(channel_) != 0 || ssh_channel_is_closed(channel_) != 0) {
            closed = true;
        }
    }

    ssh_session session_;
    ssh_channel channel_ = nullptr;
};

}  // namespace toolstest
