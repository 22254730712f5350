#include "tools/gateway/ssh/caller.h"

#include <algorithm>
#include <utility>

#include "base/escaped_text.h"
#include "tools/common/telnet/filter.h"

namespace tools {

namespace {

using namespace std::chrono_literals;

// One write to the channel at most; libssh cuts it into packets the client takes.
constexpr std::size_t WriteChunk = 32 * 1024;
// Keys the door has not taken when more still come: only while the screen goes out does
// libssh read the socket past the input limit (a read a write); keys beyond this are dropped,
// as a serial line's overrun drops them.
constexpr std::size_t InputHardLimit = 16 * SshCaller::InputLimit;
constexpr std::size_t RefusedListLimit = 80;
constexpr std::size_t ErrorTextLimit = 120;
// Bytes of a user name kept: more than the longest name the door takes, in UTF-8.
constexpr std::size_t UserNameLimit = 256;

SshCaller& Self(void* self) {
    return *static_cast<SshCaller*>(self);
}

}  // namespace

SshCaller::SshCaller(EventLoop& loop, ssh_session session, CallerPeer peer, Owner& owner,
                     std::chrono::milliseconds limit)
    : loop_(loop),
      session_(session),
      fd_(ssh_get_fd(session)),
      peer_(std::move(peer)),
      owner_(&owner),
      kick_(loop),
      limitTimer_(loop),
      lingerTimer_(loop) {
    ssh_callbacks_init(&serverCallbacks_);
    serverCallbacks_.userdata = this;
    serverCallbacks_.auth_none_function = &SshCaller::OnAuthNone;
    serverCallbacks_.auth_password_function = &SshCaller::OnAuthPassword;
    serverCallbacks_.auth_pubkey_function = &SshCaller::OnAuthPublicKey;
    serverCallbacks_.channel_open_request_session_function = &SshCaller::OnSessionChannel;
    ssh_callbacks_init(&channelCallbacks_);
    channelCallbacks_.userdata = this;
    channelCallbacks_.channel_data_function = &SshCaller::OnData;
    channelCallbacks_.channel_eof_function = &SshCaller::OnEof;
    channelCallbacks_.channel_close_function = &SshCaller::OnChannelClose;
    channelCallbacks_.channel_pty_request_function = &SshCaller::OnPty;
    channelCallbacks_.channel_pty_window_change_function = &SshCaller::OnWindowChange;
    channelCallbacks_.channel_shell_request_function = &SshCaller::OnShellRequest;

    ssh_set_blocking(session_, 0);
    ssh_set_auth_methods(
        session_, SSH_AUTH_METHOD_NONE | SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE);
    ssh_set_server_callbacks(session_, &serverCallbacks_);
    ssh_set_message_callback(session_, &SshCaller::OnMessage, this);

    limitTimer_.After(limit, [this] {
        Drop("no shell within the login limit");
        Notify();
    });
    watched_ = POLLIN | POLLRDHUP;
    loop_.Watch(fd_, watched_, [this](short revents) { OnReady(revents); });
    // The key exchange begins (our banner goes out) from the loop.
    Kick();
}

SshCaller::~SshCaller() {
    if (session_ == nullptr) return;
    loop_.Forget(fd_);
    if (event_ != nullptr) {
        ssh_event_remove_session(event_, session_);
        ssh_event_free(event_);
    }
    ssh_free(session_);
}

// --- libssh's callbacks: they take note, nothing more ---

int SshCaller::OnAuthNone(ssh_session, const char* user, void* self) {
    Self(self).LoggedIn(user);
    return SSH_AUTH_SUCCESS;
}

int SshCaller::OnAuthPassword(ssh_session, const char* user, const char*, void* self) {
    Self(self).LoggedIn(user);
    return SSH_AUTH_SUCCESS;
}

// A key is no way in: the client moves on to a method that is (every client tries "none"
// before its keys anyway).
int SshCaller::OnAuthPublicKey(ssh_session, const char*, ssh_key, char, void* self) {
    ++Self(self).authFailures_;
    return SSH_AUTH_DENIED;
}

int SshCaller::OnMessage(ssh_session, ssh_message message, void* self) {
    SshCaller& caller = Self(self);
    const int subtype = ssh_message_subtype(message);
    switch (ssh_message_type(message)) {
        case SSH_REQUEST_AUTH:
            if (subtype == SSH_AUTH_METHOD_INTERACTIVE) {
                // Keyboard-interactive with no question asked: any answer would do.
                caller.LoggedIn(ssh_message_auth_user(message));
                ssh_message_auth_reply_success(message, 0);
                return 0;
            }
            ++caller.authFailures_;
            break;
        case SSH_REQUEST_CHANNEL_OPEN:
            caller.Refused(subtype == SSH_CHANNEL_DIRECT_TCPIP ? "port forwarding" : "a channel");
            break;
        case SSH_REQUEST_GLOBAL:
            if (subtype == SSH_GLOBAL_REQUEST_TCPIP_FORWARD) caller.Refused("port forwarding");
            break;
        case SSH_REQUEST_CHANNEL:
            if (subtype == SSH_CHANNEL_REQUEST_EXEC) caller.Refused("exec");
            if (subtype == SSH_CHANNEL_REQUEST_SUBSYSTEM) caller.Refused("a subsystem");
            if (subtype == SSH_CHANNEL_REQUEST_X11) caller.Refused("X11 forwarding");
            break;
        default:
            break;
    }
    return 1;  // libssh refuses it
}

ssh_channel SshCaller::OnSessionChannel(ssh_session session, void* self) {
    SshCaller& caller = Self(self);
    if (caller.channel_ != nullptr) {
        caller.Refused("a second channel");
        return nullptr;
    }
    caller.channel_ = ssh_channel_new(session);
    if (caller.channel_ != nullptr)
        ssh_set_channel_callbacks(caller.channel_, &caller.channelCallbacks_);
    return caller.channel_;
}

// Everything is taken: libssh keeps its window open while it holds nothing, and what comes
// past the queue's limit waits in TCP, the socket not being read then.
int SshCaller::OnData(ssh_session, ssh_channel, void* data, uint32_t length, int isStderr,
                      void* self) {
    SshCaller& caller = Self(self);
    caller.bytesIn_ += length;
    if (isStderr == 0 && caller.stage_ == Stage::Open) {
        const std::size_t room = InputHardLimit - std::min(InputHardLimit, caller.input_.Size());
        caller.input_.Append({static_cast<const char*>(data), std::min<std::size_t>(length, room)});
        caller.inputArrived_ = true;
    }
    return static_cast<int>(length);
}

void SshCaller::OnEof(ssh_session, ssh_channel, void* self) {
    Self(self).remoteClosed_ = true;
}

void SshCaller::OnChannelClose(ssh_session, ssh_channel, void* self) {
    Self(self).remoteClosed_ = true;
}

int SshCaller::OnPty(ssh_session, ssh_channel, const char* term, int columns, int rows, int, int,
                     void* self) {
    SshCaller& caller = Self(self);
    caller.terminal_.type = KeptTerminalType(term != nullptr ? term : "", TelnetFilter::TypeLimit);
    if (PlausibleWindowSize(columns, rows)) {
        caller.terminal_.columns = columns;
        caller.terminal_.rows = rows;
    }
    caller.terminalChanged_ = true;
    return 0;
}

int SshCaller::OnWindowChange(ssh_session, ssh_channel, int columns, int rows, int, int,
                              void* self) {
    SshCaller& caller = Self(self);
    if (!PlausibleWindowSize(columns, rows)) return 1;
    caller.terminal_.columns = columns;
    caller.terminal_.rows = rows;
    caller.terminalChanged_ = true;
    return 0;
}

int SshCaller::OnShellRequest(ssh_session, ssh_channel, void* self) {
    SshCaller& caller = Self(self);
    if (caller.shell_ || caller.stage_ != Stage::Login) return 1;
    // All there is to learn of the terminal came with the pty request, if any.
    caller.shell_ = true;
    caller.terminal_.settled = true;
    caller.stage_ = Stage::Open;
    caller.limitTimer_.Cancel();
    caller.shellToTell_ = true;
    return 0;
}

void SshCaller::LoggedIn(const char* user) {
    authenticated_ = true;
    // Any user name gets in; the core makes of it the caller's name.
    peer_.login.name = std::string_view(user != nullptr ? user : "").substr(0, UserNameLimit);
    peer_.login.utf8 = true;  // as SSH carries user names
}

void SshCaller::Refused(const char* what) {
    if (refused_.find(what) != std::string::npos || refused_.size() > RefusedListLimit) return;
    refused_ += (refused_.empty() ? "" : ", ") + std::string(what);
}

// --- driven from the loop ---

void SshCaller::OnReady(short revents) {
    // A hang-up is seen at once, also behind keys not yet read.
    if ((revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        Lost();
        Notify();
        return;
    }
    Process();
    Pump();
}

// libssh reads and writes what the socket allows, and calls back.
void SshCaller::Process() {
    if (stage_ == Stage::Done) return;
    if (stage_ == Stage::KeyExchange) {
        const int status = ssh_handle_key_exchange(session_);
        if (status == SSH_ERROR) {
            // A client that went away (it may have finished the exchange in the same read) is
            // no failure of the exchange.
            if ((ssh_get_status(session_) & SSH_CLOSED) != 0 || !ssh_is_connected(session_)) {
                Drop("gone during the key exchange");
            } else {
                Drop("key exchange failed: " +
                     base::EscapedCut(ssh_get_error(session_), ErrorTextLimit));
            }
            return;
        }
        if (event_ == nullptr) {
            event_ = ssh_event_new();
            if (event_ == nullptr || ssh_event_add_session(event_, session_) != SSH_OK) {
                Drop("libssh cannot watch the session");
                return;
            }
        }
        if (status == SSH_OK && stage_ == Stage::KeyExchange) stage_ = Stage::Login;
    } else if (ssh_event_dopoll(event_, 0) == SSH_ERROR) {
        remoteClosed_ = true;
    }
    const bool lost = !ssh_is_connected(session_) ||
                      (ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
    if (authFailures_ >= AuthAttemptLimit) {
        Drop("too many authentication attempts");
    } else if (lost || remoteClosed_) {
        Lost();
    }
}

// The client has gone (or closed its channel, which is the same to a door): a hang-up for a
// caller; for one still logging in, how far it got.
void SshCaller::Lost() {
    if (owner_ == nullptr) {
        Finish();
    } else if (stage_ == Stage::KeyExchange) {
        Drop("gone during the key exchange");
    } else {
        Drop(!authenticated_       ? "gone before logging in"
             : channel_ == nullptr ? "gone before opening a session"
                                   : "gone before its shell");
    }
}

void SshCaller::Pump() {
    if (stage_ != Stage::Done) {
        WriteOutput();
        if (stage_ == Stage::Flushing && output_.Empty()) CloseChannel();
        Watch();
    }
    Notify();
}

void SshCaller::Kick() {
    if (kick_.Armed()) return;
    kick_.After(0ms, [this] {
        if (stage_ == Stage::KeyExchange) Process();
        Pump();
    });
}

// The screen goes out as far as the client's window allows, a write at a time: libssh takes
// the next only when the socket has taken all of the last, so that nothing piles up in it.
void SshCaller::WriteOutput() {
    if ((stage_ != Stage::Open && stage_ != Stage::Flushing) || channel_ == nullptr) return;
    bool wrote = false;
    while (!output_.Empty() && !Unflushed()) {
        const std::size_t window = ssh_channel_window_size(channel_);
        if (window == 0) break;
        const std::string_view bytes = output_.Front().substr(0, std::min(window, WriteChunk));
        const int written =
            ssh_channel_write(channel_, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        if (written == SSH_ERROR) {
            Finish();
            return;
        }
        if (written <= 0) break;
        output_.Consume(static_cast<std::size_t>(written));
        bytesOut_ += static_cast<std::uint64_t>(written);
        wrote = true;
    }
    if (wrote && stage_ == Stage::Open) roomGrew_ = true;
}

// libssh holds bytes the socket has not taken yet. It asks for the socket's room after every
// write; whether it still holds anything is known without a system call when it holds none.
bool SshCaller::Unflushed() const {
    return (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0 &&
           ssh_blocking_flush(session_, 0) != SSH_OK;
}

bool SshCaller::AnythingToTell() const {
    return inputArrived_ || roomGrew_ || terminalChanged_ || goneToTell_ || shellToTell_ ||
           (owner_ != nullptr && stage_ == Stage::Done);
}

// An exit status of 0 for the client to end with (the link knows nothing of how the call
// ended: the log says that), then the channel's end; the client answers with its own close
// and goes.
void SshCaller::CloseChannel() {
    stage_ = Stage::Draining;
    if (remoteClosed_) {
        Finish();
        return;
    }
    ssh_channel_request_send_exit_status(channel_, 0);
    ssh_channel_send_eof(channel_);
    ssh_channel_close(channel_);
}

void SshCaller::Watch() {
    // Keys are read while the queue has room; a hang-up is seen whatever the queue holds.
    short events = POLLRDHUP;
    if (stage_ != Stage::Open || input_.Size() < InputLimit) events |= POLLIN;
    if (Unflushed()) events |= POLLOUT;
    if (events == watched_) return;
    watched_ = events;
    loop_.SetEvents(fd_, events);
}

void SshCaller::Drop(const std::string& why) {
    if (stage_ == Stage::Done) return;
    dropped_ = refused_.empty() ? why : why + "; refused " + refused_;
    Finish();
}

void SshCaller::Finish() {
    if (stage_ == Stage::Done) return;
    const bool wasCaller = owner_ == nullptr;
    stage_ = Stage::Done;
    limitTimer_.Cancel();
    lingerTimer_.Cancel();
    loop_.Forget(fd_);
    if (event_ != nullptr) {
        ssh_event_remove_session(event_, session_);
        ssh_event_free(event_);
        event_ = nullptr;
    }
    ssh_free(session_);
    session_ = nullptr;
    channel_ = nullptr;
    input_.Clear();
    output_.Clear();
    goneToTell_ = wasCaller;
}

void SshCaller::Notify() {
    if (owner_ != nullptr) {
        // The owner only takes note: it moves or destroys callers from a timer of its own.
        if (stage_ == Stage::Done) {
            Owner* owner = std::exchange(owner_, nullptr);
            owner->OnDropped(*this);
        } else if (shellToTell_) {
            shellToTell_ = false;
            owner_->OnShell(*this);
        }
        return;
    }
    if (listener_ == nullptr) return;
    if (terminalChanged_) {
        terminalChanged_ = false;
        listener_->OnCallerTerminal();
    }
    if (goneToTell_) {
        goneToTell_ = false;
        inputArrived_ = false;
        roomGrew_ = false;
        listener_->OnCallerGone();
        return;
    }
    if (inputArrived_) {
        inputArrived_ = false;
        listener_->OnCallerInput();
    }
    if (roomGrew_) {
        roomGrew_ = false;
        listener_->OnCallerRoom();
    }
}

// --- the CallerLink ---

std::size_t SshCaller::Receive(std::string& into, std::size_t max) {
    const std::size_t count = std::min(max, input_.Size());
    into.append(input_.Front().substr(0, count));
    input_.Consume(count);
    if (count > 0 && (watched_ & POLLIN) == 0) Kick();
    return count;
}

// Written at once while the socket takes it, so that an echo costs no round of the loop. What
// libssh does meanwhile (it may read) is told from the loop; room made here is no news.
void SshCaller::Send(std::string_view bytes) {
    if (stage_ != Stage::Open || bytes.empty()) return;
    output_.Append(bytes);
    const bool roomGrew = roomGrew_;
    WriteOutput();
    roomGrew_ = roomGrew;
    if (stage_ != Stage::Done) Watch();
    if (AnythingToTell()) Kick();
}

std::size_t SshCaller::OutputRoom() const {
    if (stage_ != Stage::Open || output_.Size() >= OutputLimit) return 0;
    return OutputLimit - output_.Size();
}

void SshCaller::DiscardInput() {
    input_.Clear();
    Kick();
}

void SshCaller::Close(std::chrono::milliseconds linger) {
    if (stage_ != Stage::Open) return;
    stage_ = Stage::Flushing;
    input_.Clear();
    lingerTimer_.After(linger, [this] {
        Finish();
        Notify();
    });
    Kick();
}

}  // namespace tools
