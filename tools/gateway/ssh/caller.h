// A caller who came by SSH: one libssh server session on its accepted socket, driven without
// blocking from the gateway's loop (no thread of its own). Until it is a caller, the session
// is set up here: the key exchange, a login that lets anyone in under any user name
// (authentication "none", and any password or keyboard-interactive answer: the door is a
// public one), one session channel with a pty and a shell. Every other request (exec,
// subsystems such as sftp, port forwarding, agent and X11 forwarding, a second channel) is
// refused. Once the shell is granted, the owner hands the caller to the gateway.
//
// Both ways are bounded. The screen goes to the channel only as far as the client's SSH
// window allows and only while libssh holds nothing unsent for the socket, so a client that
// stops reading meets back-pressure at once, however large a window it granted. Keys go to a
// small queue; while it is full the socket is not read, and the client waits in TCP.
//
// libssh calls back from inside its own calls, some of which run inside a CallerLink call
// (a write may read the socket): those callbacks only take note, and the listener and the
// owner are told afterwards, from the loop.
#pragma once

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "tools/common/events/byte_queue.h"
#include "tools/common/events/loop.h"
#include "tools/gateway/core/caller_link.h"

namespace tools {

class SshCaller final : public CallerLink {
  public:
    // Told, from the loop, how the setting up ends; a caller is never destroyed from inside
    // these calls.
    class Owner {
      public:
        virtual void OnShell(SshCaller& caller) = 0;    // ready to be a caller
        virtual void OnDropped(SshCaller& caller) = 0;  // Finished before that; see Dropped()
      protected:
        ~Owner() = default;
    };

    // Keys queued past this stop the reading of the socket.
    static constexpr std::size_t InputLimit = 4 * 1024;
    static constexpr std::size_t OutputLimit = 32 * 1024;
    // Authentication requests refused (public keys and the like) before the caller is let go.
    static constexpr int AuthAttemptLimit = 20;

    // Takes `session`, accepted on a connected socket; `limit` is the time it has from here
    // to its shell.
    SshCaller(EventLoop& loop, ssh_session session, CallerPeer peer, Owner& owner,
              std::chrono::milliseconds limit);
    ~SshCaller() override;
    SshCaller(const SshCaller&) = delete;
    SshCaller& operator=(const SshCaller&) = delete;

    // The gateway has it now: the owner is told nothing more, and the listener to come finds
    // the terminal as it stands.
    void Adopted() {
        owner_ = nullptr;
        terminalChanged_ = false;
    }
    // Why the setting up failed, for the log; empty while it has not.
    const std::string& Dropped() const { return dropped_; }

    void SetListener(Listener* listener) override { listener_ = listener; }
    const CallerPeer& Peer() const override { return peer_; }
    CallerTerminal Terminal() const override { return terminal_; }

    std::size_t Receive(std::string& into, std::size_t max) override;
    void Send(std::string_view bytes) override;
    std::size_t OutputRoom() const override;
    std::size_t Unsent() const override { return output_.Size(); }
    void DiscardInput() override;
    void DiscardOutput() override { output_.Clear(); }
    // The session channel's bytes, each way: SSH's own messages are not the caller's, and a
    // client that answers them while its window stays shut takes none of the screen.
    std::uint64_t BytesIn() const override { return bytesIn_; }
    std::uint64_t BytesOut() const override { return bytesOut_; }
    void Close(std::chrono::milliseconds linger) override;
    bool Finished() const override { return stage_ == Stage::Done; }

  private:
    enum class Stage {
        KeyExchange,  // until ssh_handle_key_exchange is through
        Login,        // authentication, the channel, the pty and the shell
        Open,         // a caller
        Flushing,     // closing: the rest of the screen goes first
        Draining,     // closing: the channel closed, waiting for the client to go
        Done,
    };

    // libssh's callbacks, each with this caller as its user data.
    static int OnAuthNone(ssh_session session, const char* user, void* self);
    static int OnAuthPassword(ssh_session session, const char* user, const char* password,
                              void* self);
    static int OnAuthPublicKey(ssh_session session, const char* user, ssh_key key,
                               char signatureState, void* self);
    static int OnMessage(ssh_session session, ssh_message message, void* self);
    static ssh_channel OnSessionChannel(ssh_session session, void* self);
    static int OnData(ssh_session session, ssh_channel channel, void* data, uint32_t length,
                      int isStderr, void* self);
    static void OnEof(ssh_session session, ssh_channel channel, void* self);
    static void OnChannelClose(ssh_session session, ssh_channel channel, void* self);
    static int OnPty(ssh_session session, ssh_channel channel, const char* term, int columns,
                     int rows, int pixelWidth, int pixelHeight, void* self);
    static int OnWindowChange(ssh_session session, ssh_channel channel, int columns, int rows,
                              int pixelWidth, int pixelHeight, void* self);
    static int OnShellRequest(ssh_session session, ssh_channel channel, void* self);

    void LoggedIn(const char* user);
    void Refused(const char* what);
    void OnReady(short revents);
    void Process();
    void Pump();
    void Kick();
    void WriteOutput();
    bool Unflushed() const;
    bool AnythingToTell() const;
    void CloseChannel();
    void Watch();
    void Lost();
    void Drop(const std::string& why);
    void Finish();
    void Notify();

    EventLoop& loop_;
    ssh_session session_;
    ssh_event event_ = nullptr;
    ssh_channel channel_ = nullptr;
    int fd_;
    CallerPeer peer_;
    Owner* owner_;
    Listener* listener_ = nullptr;
    ssh_server_callbacks_struct serverCallbacks_{};
    ssh_channel_callbacks_struct channelCallbacks_{};
    std::uint64_t bytesIn_ = 0;
    std::uint64_t bytesOut_ = 0;

    Stage stage_ = Stage::KeyExchange;
    CallerTerminal terminal_;
    bool authenticated_ = false;
    int authFailures_ = 0;
    bool shell_ = false;
    bool remoteClosed_ = false;
    std::string refused_;  // what was asked for and refused, for the log
    std::string dropped_;
    ByteQueue input_;
    ByteQueue output_;
    short watched_ = -1;

    // Owed to the listener or the owner, told from the loop.
    bool inputArrived_ = false;
    bool roomGrew_ = false;
    bool terminalChanged_ = false;
    bool goneToTell_ = false;
    bool shellToTell_ = false;

    ScopedTimer kick_;
    ScopedTimer limitTimer_;
    ScopedTimer lingerTimer_;
};

}  // namespace tools
