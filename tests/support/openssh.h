// OpenSSH as boards use it to reach a door server: sshd on a loopback port with a
// configuration, a host key and an authorized key of the test's own, and `ssh -N -L`
// tunnels through it. Every wait is bounded.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/tool_runs.h"

namespace toolstest {

class LocalSshd {
  public:
    static constexpr const char* Sshd = "/usr/sbin/sshd";
    static constexpr const char* Ssh = "/usr/bin/ssh";
    static constexpr const char* Keygen = "/usr/bin/ssh-keygen";

    // Why sshd cannot run here; empty when it can.
    static std::string CannotRun() {
        for (const char* program : {Sshd, Ssh, Keygen}) {
            if (access(program, X_OK) != 0) {
                return std::string(program) + " is missing (openssh-server, openssh-client)";
            }
        }
        // Run by root, sshd wants its privilege separation directory, which its service
        // makes at boot.
        if (geteuid() == 0 && !std::filesystem::is_directory("/run/sshd")) {
            return "sshd run by root needs /run/sshd (mkdir -p /run/sshd)";
        }
        return {};
    }

    // `options` lead the authorized key's line in authorized_keys (permitopen=... and the
    // like); `config` ends sshd's configuration (a Match block, say; USER stands for the
    // user the test runs as).
    LocalSshd(const std::filesystem::path& dir, const std::string& options, std::string config = {})
        : dir_(dir) {
        std::filesystem::create_directories(dir_);
        for (const char* key : {"host_key", "board_key"}) {
            const RunResult made =
                RunTool({Keygen, "-q", "-t", "ed25519", "-N", "", "-f", (dir_ / key).string()});
            if (made.exitCode != 0) {
                fault_ = "ssh-keygen: " + made.err;
                return;
            }
        }
        WriteFile(dir_ / "authorized_keys",
                  (options.empty() ? "" : options + " ") + ReadFile(dir_ / "board_key.pub"));
        const passwd* self = getpwuid(geteuid());
        user_ = self != nullptr ? self->pw_name : "root";
        for (std::size_t at = config.find("USER"); at != std::string::npos;
             at = config.find("USER", at + user_.size())) {
            config.replace(at, 4, user_);
        }
        // A free port, which another program may take before sshd listens on it: then sshd
        // stops, and another is tried.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (Listening(config)) break;
        }
        if (!sshd_) fault_ = "sshd did not start: " + ::testing::PrintToString(log_);
        // The board knows the door server's host key beforehand.
        WriteFile(dir_ / "known_hosts",
                  "[127.0.0.1]:" + std::to_string(port_) + " " + ReadFile(dir_ / "host_key.pub"));
    }

    // Empty when sshd runs.
    const std::string& Fault() const { return fault_; }
    // A board's tunnel, `ssh -N -L`: connections to the Unix socket `local` (a port would be
    // another program's to take between choosing it and ssh's listening) are forwarded to
    // `target` ("127.0.0.1:5513") from sshd's side. nullptr when it did not come up.
    std::unique_ptr<Child> Tunnel(const std::filesystem::path& local, const std::string& target) {
        auto ssh = std::make_unique<Child>(
            std::vector<std::string>{Ssh,
                                     "-v",
                                     "-N",
                                     "-F",
                                     "/dev/null",
                                     "-o",
                                     "BatchMode=yes",
                                     "-o",
                                     "StrictHostKeyChecking=yes",
                                     "-o",
                                     "UserKnownHostsFile=" + (dir_ / "known_hosts").string(),
                                     "-o",
                                     "IdentitiesOnly=yes",
                                     "-i",
                                     (dir_ / "board_key").string(),
                                     "-p",
                                     std::to_string(port_),
                                     "-L",
                                     local.string() + ":" + target,
                                     user_ + "@127.0.0.1"});
        std::vector<std::string> seen;
        if (WaitErrLine(*ssh, "Local forwarding listening", std::chrono::seconds(10), seen)
                .empty()) {
            tunnelLog_ = ::testing::PrintToString(seen);
            return nullptr;
        }
        return ssh;
    }
    const std::string& TunnelLog() const { return tunnelLog_; }
    // What `child` (a tunnel, say) and sshd have said lately, for a failure's message.
    std::string Said(Child& child) {
        std::vector<std::string> lines;
        WaitErrLine(child, "\x01", std::chrono::milliseconds(300), lines);
        WaitErrLine(*sshd_, "\x01", std::chrono::milliseconds(300), log_);
        return "ssh: " + ::testing::PrintToString(lines) +
               " sshd: " + ::testing::PrintToString(log_);
    }

  private:
    bool Listening(const std::string& config) {
        const int probe = ListenOnLoopback(port_);
        if (probe >= 0) close(probe);
        WriteFile(dir_ / "sshd_config",
                  "Port " + std::to_string(port_) + "\nListenAddress 127.0.0.1\nHostKey " +
                      (dir_ / "host_key").string() + "\nAuthorizedKeysFile " +
                      (dir_ / "authorized_keys").string() +
                      "\nPidFile none\nUsePAM no\nStrictModes no\nPasswordAuthentication no\n"
                      "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                      "AllowUsers " +
                      user_ + "\n" + config);
        sshd_ = std::make_unique<Child>(
            std::vector<std::string>{Sshd, "-D", "-e", "-f", (dir_ / "sshd_config").string()});
        if (!WaitErrLine(*sshd_, "Server listening", std::chrono::seconds(5), log_).empty()) {
            return true;
        }
        sshd_.reset();
        return false;
    }

    std::filesystem::path dir_;
    std::uint16_t port_ = 0;
    std::string user_;
    std::unique_ptr<Child> sshd_;
    std::vector<std::string> log_;
    std::string fault_;
    std::string tunnelLog_;
};

}  // namespace toolstest
