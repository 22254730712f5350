// The web transport: the page and its files over HTTP, and the WebSocket a caller's page
// opens, on libwebsockets, which runs on libuv's loop inside the gateway's EventLoop. The
// listening sockets are the gateway's own (SocketAcceptor); each connection is handed to the
// library here, within limits on connections at once, in all and from one address. Each
// WebSocket that the page opens becomes a WebCaller, handed to the gateway like any caller.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/common/events/loop.h"
#include "tools/gateway/core/caller_link.h"
#include "tools/gateway/core/caller_network.h"
#include "tools/gateway/core/log.h"
#include "tools/gateway/web/files.h"
#include "tools/gateway/web/uv_loop_bridge.h"

struct lws;
struct lws_context;
struct lws_vhost;

namespace tools {

class WebCaller;

struct WebSettings {
    // Numeric addresses of reverse proxies whose X-Forwarded-For names the caller.
    std::vector<std::string> proxies;
    // What a request's Host may name besides the address it came in at and "localhost":
    // the sysop's names for the gateway (behind a proxy, the proxy's), host names or numeric
    // addresses.
    std::vector<std::string> hosts;
    // The limits on one address's connections and header slots count its network as one
    // address, as the gateway's limit on calls does (--per-network).
    NetworkBits perNetwork;
};

class WebServer {
  public:
    // Connections at once, pages loading and WebSockets together; from one address (a
    // trusted proxy's own address counts against the first limit only).
    static constexpr std::size_t ConnectionLimit = 256;
    static constexpr std::size_t PerAddressLimit = 16;
    // The request line and headers of one request, in all.
    static constexpr unsigned HeaderLimit = 4096;
    // Requests whose head is still to come in (a connection's first, or the next one on a
    // connection kept open), all connections together and from one address (a trusted
    // proxy's own address counts against the first limit only). One more past either takes
    // the slot of the oldest from the address that holds the most, which is given up: no
    // address, nor a few, can keep a newcomer waiting by sending heads that never end.
    static constexpr std::size_t HeaderSlots = 64;
    static constexpr std::size_t HeaderSlotsPerAddress = 8;
    // One message from the page (keys, a paste) is at most this long.
    static constexpr std::size_t MessageLimit = 4096;
    // The path the page opens its WebSocket at, and the protocol it names.
    static constexpr std::string_view CallPath = "/call";
    static constexpr std::string_view CallProtocol = "mervano";

    // std::runtime_error when the library cannot start.
    WebServer(EventLoop& loop, WebFiles files, WebSettings settings, const GatewayLog& log,
              CallerArrival arrival);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // A connection accepted on a web port; the server owns it from now on.
    void Adopt(int fd);
    std::size_t Connections() const { return connections_.size(); }

    // For WebCaller: the library's loop has work; a WebSocket is to close with the closing
    // handshake (outside the library's callbacks), or at once; a connection's link has gone
    // (the connection closes).
    void Kick();
    void CloseNormally(lws* wsi);
    void Kill(lws* wsi);
    void Abandon(lws* wsi);

    // Every event of the library's (its reason an lws_callback_reasons).
    static int Callback(lws* wsi, int reason, void* user, void* in, std::size_t len);

  private:
    // Where a connection's request stands: its head coming in (holding a header slot), its
    // response going out, or a WebSocket.
    enum class Stage { Head, Response, WebSocket };
    struct Connection {
        std::string address;  // as accepted
        std::string network;  // the address's network (NetworkBits): the limits' key
        std::string local;    // the address it came in at
        bool viaProxy = false;
        CallerPeer peer;  // the caller, as far as is known
        Stage stage = Stage::Head;
        EventLoop::Clock::time_point headSince{};
        bool givenUp = false;  // its header slot went to another; it is closing
    };
    struct Session;

    int Handle(lws* wsi, int reason, Session* session, void* in, std::size_t len);
    int StartResponse(lws* wsi, Session& session, std::string_view path);
    int ContinueResponse(lws* wsi, Session& session);
    int Refuse(lws* wsi, unsigned status);
    int Completed(lws* wsi);
    void MakeRoomFor(lws* wsi);
    bool HeadEnded(lws* wsi, Stage next);
    bool HostNamesGateway(lws* wsi, const Connection& connection);
    unsigned UpgradeRefusal(lws* wsi);
    void Established(lws* wsi, Session& session);
    void Forget(lws* wsi);
    std::string Header(lws* wsi, int token) const;
    void WarnAtLimit(const std::string& line);

    EventLoop& loop_;
    UvLoopBridge uv_;  // first made, last gone: the library runs on it
    WebFiles files_;
    WebSettings settings_;
    const GatewayLog& log_;
    CallerArrival arrival_;
    lws_context* context_ = nullptr;
    lws_vhost* vhost_ = nullptr;
    std::unordered_map<lws*, Connection> connections_;
    std::map<std::string, std::size_t> perAddress_;
    std::vector<unsigned char> scratch_;
    EventLoop::Clock::time_point lastWarning_{};
    EventLoop::Clock::time_point lastHostWarning_{};
};

}  // namespace tools
