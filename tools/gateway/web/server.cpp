#include "tools/gateway/web/server.h"

#include <libwebsockets.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tools/gateway/core/call.h"
#include "tools/gateway/core/listen_address.h"
#include "tools/gateway/core/socket_acceptor.h"
#include "tools/gateway/web/caller.h"
#include "tools/gateway/web/header_slots.h"
#include "tools/gateway/web/request.h"

namespace tools {

namespace {

using namespace std::chrono_literals;

// A file goes out in pieces of this size, each once the socket can take it.
constexpr std::size_t ResponseChunk = 16 * 1024;
// A request's head may take this long to come in.
constexpr unsigned HeaderIdleSeconds = 10;
constexpr unsigned NetworkSeconds = 10;
constexpr int KeepAliveSeconds = 15;
constexpr auto WarningEvery = 60s;
// A request for a Host that names someone else.
constexpr unsigned MisdirectedStatus = 421;
constexpr auto ShutdownLimit = 2s;

// The page loads only what the gateway serves, and opens its WebSocket only back to it;
// the terminal sets the colours of its own elements, so styles may be inline.
constexpr std::string_view PagePolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The library's own complaints (its faults, not the callers') reach the gateway's log.
const GatewayLog* LibraryLog = nullptr;

void LogLibraryLine(int /*level*/, const char* line) {
    if (LibraryLog == nullptr) return;
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    LibraryLog->Warning("web: " + std::string(text));
}

int OnLibraryEvent(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len) {
    return WebServer::Callback(wsi, static_cast<int>(reason), user, in, len);
}

// Whether bytes have come on the connection that the library has not read yet.
bool Unread(lws* wsi) {
    int count = 0;
    return ioctl(lws_get_socket_fd(wsi), FIONREAD, &count) == 0 && count > 0;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

struct WebServer::Session {
    WebCaller* caller;    // a WebSocket: the gateway's link; null once that has gone
    const WebFile* file;  // an HTTP response going out
    std::size_t sent;
    std::size_t message;  // bytes of the page's message so far
};

WebServer::WebServer(EventLoop& loop, WebFiles files, WebSettings settings, const GatewayLog& log,
                     CallerArrival arrival)
    : loop_(loop),
      uv_(loop),
      files_(std::move(files)),
      settings_(std::move(settings)),
      log_(log),
      arrival_(std::move(arrival)),
      scratch_(LWS_PRE + ResponseChunk) {
    // As HostOf gives them; an IPv6 address comes without brackets.
    for (std::string& host : settings_.hosts) {
        const std::string address = CanonicalAddress(host);
        host = address.empty() ? HostOf(host) : address;
    }
    std::erase(settings_.hosts, std::string());
    static const lws_protocols Protocols[] = {
        {"http", &OnLibraryEvent, sizeof(Session), 0, 0, nullptr, 0},
        {CallProtocol.data(), &OnLibraryEvent, sizeof(Session), MessageLimit, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0},
    };
    LibraryLog = &log_;
    lws_set_log_level(LLL_ERR, LogLibraryLine);

    void* loops[] = {uv_.Loop()};
    lws_context_creation_info info{};
    info.options = LWS_SERVER_OPTION_LIBUV | LWS_SERVER_OPTION_EXPLICIT_VHOSTS |
                   LWS_SERVER_OPTION_VALIDATE_UTF8 | LWS_SERVER_OPTION_DISABLE_OS_CA_CERTS;
    info.foreign_loops = loops;
    info.user = this;
    info.uid = -1;  // the gateway drops its privileges itself
    info.gid = -1;
    info.max_http_header_data = HeaderLimit;
    // The library holds a connection's headers while they come in and while its response
    // goes out; it has room for every connection, so that it never makes one wait for
    // another's: the header slots (HeaderSlots) are shared out here, fairly.
    info.max_http_header_pool = static_cast<unsigned short>(ConnectionLimit);
    info.timeout_secs = NetworkSeconds;
    info.timeout_secs_ah_idle = HeaderIdleSeconds;
    info.keepalive_timeout = KeepAliveSeconds;
    context_ = lws_create_context(&info);
    if (context_ == nullptr) {
        throw std::runtime_error(
            "the web terminal cannot start (libwebsockets with its libuv event library, "
            "package libwebsockets-evlib-uv)");
    }
    info.port = CONTEXT_PORT_NO_LISTEN_SERVER;
    info.protocols = Protocols;
    info.vhost_name = "mervano";
    info.server_string = "mervano-telnetd";
    vhost_ = lws_create_vhost(context_, &info);
    if (vhost_ == nullptr) {
        lws_context_destroy(context_);
        throw std::runtime_error("the web terminal cannot start (libwebsockets refused its host)");
    }
    uv_.Kick();
}

WebServer::~WebServer() {
    // Every connection closes, each WebSocket's link told first. On a loop not its own the
    // library closes its handles on the first call and frees the rest on the second, once
    // the loop has run their close.
    lws_context_destroy(context_);
    uv_.RunUntilClosed(ShutdownLimit);
    lws_context_destroy(context_);
    uv_.RunUntilClosed(ShutdownLimit);
    LibraryLog = nullptr;
}

void WebServer::Adopt(int fd) {
    Connection connection;
    connection.peer = PeerOf(fd, "web");
    connection.address = connection.peer.address;
    connection.local = LocalAddressOf(fd);
    const auto& proxies = settings_.proxies;
    connection.viaProxy =
        std::find(proxies.begin(), proxies.end(), connection.address) != proxies.end();
    // A trusted proxy speaks for many callers: its own address stands apart from its network.
    connection.network = connection.viaProxy
                             ? connection.address
                             : CallerNetwork(connection.address, settings_.perNetwork);
    if (connections_.size() >= ConnectionLimit) {
        WarnAtLimit("web: connections refused: " + std::to_string(ConnectionLimit) +
                    " web connections at once");
        close(fd);
        return;
    }
    const auto from = perAddress_.find(connection.network);
    if (!connection.viaProxy && from != perAddress_.end() && from->second >= PerAddressLimit) {
        WarnAtLimit("web: connections refused: " + std::to_string(PerAddressLimit) +
                    " web connections from " + connection.network);
        close(fd);
        return;
    }
    lws* wsi = lws_adopt_socket_vhost(vhost_, fd);  // closes fd when it fails
    if (wsi == nullptr) return;
    ++perAddress_[connection.network];
    connection.headSince = EventLoop::Clock::now();
    connections_.emplace(wsi, std::move(connection));
    MakeRoomFor(wsi);
    Kick();
}

void WebServer::MakeRoomFor(lws* wsi) {
    const auto newcomer = connections_.find(wsi);
    if (newcomer == connections_.end()) return;
    for (;;) {
        std::vector<HeadInProgress> heads;
        std::vector<lws*> holders;
        for (const auto& [other, connection] : connections_) {
            if (other == wsi || connection.stage != Stage::Head || connection.givenUp) continue;
            heads.push_back({connection.network, connection.headSince, Unread(other)});
            holders.push_back(other);
        }
        const auto victim = HeadToGiveUp(heads, newcomer->second.network, newcomer->second.viaProxy,
                                         {HeaderSlots, HeaderSlotsPerAddress});
        if (!victim) return;
        lws* const given = holders[*victim];
        WarnAtLimit("web: a request from " + std::string(heads[*victim].address) +
                    " whose head had not come in was given up for a newer one (header slots: " +
                    std::to_string(HeaderSlotsPerAddress) + " for one address, " +
                    std::to_string(HeaderSlots) + " in all)");
        connections_.at(given).givenUp = true;
        Kill(given);
    }
}

bool WebServer::HeadEnded(lws* wsi, Stage next) {
    const auto found = connections_.find(wsi);
    if (found == connections_.end() || found->second.givenUp) return false;
    found->second.stage = next;
    return true;
}

int WebServer::Completed(lws* wsi) {
    // The connection may stay open for another request, whose head then holds a slot; one
    // that came with this request is taken up at once.
    const auto found = connections_.find(wsi);
    if (found != connections_.end()) {
        found->second.stage = Stage::Head;
        found->second.headSince = EventLoop::Clock::now();
    }
    if (lws_http_transaction_completed(wsi) != 0) return -1;
    const auto kept = connections_.find(wsi);
    if (kept != connections_.end() && kept->second.stage == Stage::Head) MakeRoomFor(wsi);
    return 0;
}

void WebServer::WarnAtLimit(const std::string& line) {
    const auto now = EventLoop::Clock::now();
    if (now - lastWarning_ < WarningEvery) return;
    lastWarning_ = now;
    log_.Warning(line + " (said once a minute)");
}

bool WebServer::HostNamesGateway(lws* wsi, const Connection& connection) {
    const std::string host = Header(wsi, WSI_TOKEN_HOST);
    if (HostAllowed(host, connection.local, settings_.hosts)) return true;
    const auto now = EventLoop::Clock::now();
    if (now - lastHostWarning_ >= WarningEvery) {
        lastHostWarning_ = now;
        log_.Warning("refused peer=" + FormatPeer(connection.peer) + " (a request for Host " +
                     (host.empty() ? std::string("(none)") : host) +
                     ", which names some other site: a page of another's, or a name of this "
                     "gateway's to be given with --web-host; said once a minute)");
    }
    return false;
}

void WebServer::Forget(lws* wsi) {
    const auto found = connections_.find(wsi);
    if (found == connections_.end()) return;
    const auto count = perAddress_.find(found->second.network);
    if (count != perAddress_.end() && --count->second == 0) perAddress_.erase(count);
    connections_.erase(found);
}

void WebServer::Kick() {
    // The library takes up what was asked of it from outside its callbacks (a deadline, a
    // buffered read to deliver) when its loop is woken; and libuv applies a change of what it
    // watches in its next run.
    lws_cancel_service(context_);
    uv_.Kick();
}

void WebServer::CloseNormally(lws* wsi) {
    // With a reason set, the library's close sends it and waits for the page's answer (for
    // five seconds at most) before it closes the connection.
    lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
    lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_SYNC);
    Kick();
}

void WebServer::Kill(lws* wsi) {
    lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
    Kick();
}

void WebServer::Abandon(lws* wsi) {
    auto* session = static_cast<Session*>(lws_wsi_user(wsi));
    if (session != nullptr) session->caller = nullptr;
    Kill(wsi);
}

std::string WebServer::Header(lws* wsi, int token) const {
    const auto index = static_cast<lws_token_indexes>(token);
    const int length = lws_hdr_total_length(wsi, index);
    if (length <= 0) return {};
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = lws_hdr_copy(wsi, value.data(), length + 1, index);
    value.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return value;
}

int WebServer::Callback(lws* wsi, int reason, void* user, void* in, std::size_t len) {
    auto* server = static_cast<WebServer*>(lws_context_user(lws_get_context(wsi)));
    if (server == nullptr) return 0;
    return server->Handle(wsi, reason, static_cast<Session*>(user), in, len);
}

int WebServer::Handle(lws* wsi, int reason, Session* session, void* in, std::size_t len) {
    switch (reason) {
        case LWS_CALLBACK_HTTP:
            if (session == nullptr || !HeadEnded(wsi, Stage::Response)) return -1;
            return StartResponse(wsi, *session, {static_cast<const char*>(in), len});
        case LWS_CALLBACK_HTTP_WRITEABLE:
            if (session == nullptr || session->file == nullptr) return 0;
            return ContinueResponse(wsi, *session);
        case LWS_CALLBACK_HTTP_BODY:
            return -1;  // nothing here takes a body (and its method was refused)
        case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE: {
            if (!HeadEnded(wsi, Stage::WebSocket)) return 1;
            const unsigned refusal = std::string_view(static_cast<const char*>(in)) != "websocket"
                                         ? static_cast<unsigned>(HTTP_STATUS_FORBIDDEN)
                                         : UpgradeRefusal(wsi);
            if (refusal != 0) {
                lws_return_http_status(wsi, refusal, nullptr);
                return 1;
            }
            return 0;
        }
        case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
            // Only the page's protocol; a WebSocket that names none lands on the first one.
            return lws_get_protocol(wsi)->name == CallProtocol ? 0 : 1;
        case LWS_CALLBACK_ESTABLISHED:
            if (session == nullptr) return -1;
            Established(wsi, *session);
            return 0;
        case LWS_CALLBACK_RECEIVE: {
            if (session == nullptr || session->caller == nullptr) return -1;
            session->message += len;
            if (session->message + lws_remaining_packet_payload(wsi) > MessageLimit) {
                lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
                return -1;
            }
            if (lws_is_final_fragment(wsi) != 0) session->message = 0;
            if (!session->caller->Received({static_cast<const char*>(in), len})) {
                lws_close_reason(wsi, LWS_CLOSE_STATUS_POLICY_VIOLATION, nullptr, 0);
                return -1;
            }
            return 0;
        }
        case LWS_CALLBACK_SERVER_WRITEABLE:
            if (session == nullptr || session->caller == nullptr) return -1;
            return session->caller->Writable() ? 0 : -1;
        case LWS_CALLBACK_CLOSED:
            if (session != nullptr && session->caller != nullptr) {
                WebCaller* caller = session->caller;
                session->caller = nullptr;
                caller->Closed();
            }
            return 0;
        case LWS_CALLBACK_WSI_DESTROY:
            Forget(wsi);
            return 0;
        default:
            return 0;
    }
}

int WebServer::Refuse(lws* wsi, unsigned status) {
    lws_return_http_status(wsi, status, nullptr);
    return Completed(wsi);
}

int WebServer::StartResponse(lws* wsi, Session& session, std::string_view path) {
    const auto found = connections_.find(wsi);
    if (found == connections_.end()) return -1;
    if (!HostNamesGateway(wsi, found->second)) return Refuse(wsi, MisdirectedStatus);
    const bool head = lws_hdr_total_length(wsi, WSI_TOKEN_HEAD_URI) > 0;
    if (!head && lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) <= 0) {
        lws_return_http_status(wsi, HTTP_STATUS_METHOD_NOT_ALLOWED, nullptr);
        return -1;  // a body may follow: the connection goes
    }
    const WebFile* file = files_.Find(path);
    if (file == nullptr) return Refuse(wsi, HTTP_STATUS_NOT_FOUND);

    unsigned char* const start = scratch_.data() + LWS_PRE;
    unsigned char* at = start;
    unsigned char* const end = scratch_.data() + scratch_.size();
    const auto add = [&](std::string_view name, std::string_view value) {
        return lws_add_http_header_by_name(wsi, Bytes(name), Bytes(value),
                                           static_cast<int>(value.size()), &at, end) == 0;
    };
    const std::string type(file->contentType);
    bool written = lws_add_http_common_headers(wsi, HTTP_STATUS_OK, type.c_str(), file->body.size(),
                                               &at, end) == 0 &&
                   add("cache-control:", "no-cache") && add("x-content-type-options:", "nosniff") &&
                   add("referrer-policy:", "no-referrer");
    if (written && file->urlPath == "/") written = add("content-security-policy:", PagePolicy);
    if (!written || lws_finalize_write_http_header(wsi, start, &at, end) != 0) return -1;
    if (head) return Completed(wsi);
    session.file = file;
    session.sent = 0;
    lws_callback_on_writable(wsi);
    Kick();
    return 0;
}

int WebServer::ContinueResponse(lws* wsi, Session& session) {
    const std::string& body = session.file->body;
    const std::size_t count = std::min(ResponseChunk, body.size() - session.sent);
    const bool last = session.sent + count == body.size();
    std::memcpy(scratch_.data() + LWS_PRE, body.data() + session.sent, count);
    if (lws_write(wsi, scratch_.data() + LWS_PRE, count,
                  last ? LWS_WRITE_HTTP_FINAL : LWS_WRITE_HTTP) < static_cast<int>(count)) {
        return -1;
    }
    session.sent += count;
    if (last) {
        session.file = nullptr;
        return Completed(wsi);
    }
    lws_callback_on_writable(wsi);
    Kick();
    return 0;
}

unsigned WebServer::UpgradeRefusal(lws* wsi) {
    const auto found = connections_.find(wsi);
    if (found == connections_.end()) return HTTP_STATUS_FORBIDDEN;
    Connection& connection = found->second;
    const std::string path = Header(wsi, WSI_TOKEN_GET_URI);
    const std::string origin = Header(wsi, WSI_TOKEN_ORIGIN);
    const std::string host = Header(wsi, WSI_TOKEN_HOST);
    if (connection.viaProxy) {
        const std::string forwarded = ForwardedAddress(Header(wsi, WSI_TOKEN_X_FORWARDED_FOR));
        if (!forwarded.empty()) {
            connection.peer.address = forwarded;
            connection.peer.port = 0;
        }
    }
    connection.peer.via = OriginForLog(origin);
    // Whose name the browser asked by comes first: a page of someone else's whose name was
    // pointed here sends an Origin that matches its Host.
    if (!HostNamesGateway(wsi, connection)) return MisdirectedStatus;
    // The protocol as RFC 6455 has it, which every browser speaks; the library takes others.
    if (path != CallPath || Header(wsi, WSI_TOKEN_VERSION) != "13") return HTTP_STATUS_FORBIDDEN;
    if (!OriginAllowed(origin, host)) {
        log_.Warning("refused " + PeerFields(connection.peer) +
                     " (a WebSocket from a page the gateway did not serve; Host " + host + ")");
        return HTTP_STATUS_FORBIDDEN;
    }
    return 0;
}

void WebServer::Established(lws* wsi, Session& session) {
    const auto found = connections_.find(wsi);
    CallerPeer peer =
        found != connections_.end() ? found->second.peer : CallerPeer{"unknown", 0, "web"};
    auto caller = std::make_unique<WebCaller>(*this, loop_, wsi, std::move(peer));
    session.caller = caller.get();
    arrival_(std::move(caller));
}

}  // namespace tools
