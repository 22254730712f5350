// The gateway proper: a small board of its own with a fixed number of nodes. It admits the
// callers every transport hands it (a node each, or a line saying why not), enforces the
// limits on nodes and on calls from one address (or network), keeps each call while it holds
// its node, and logs every call's start and end. A call whose door has ended leaves its
// connection to finish sending on its own, counted against no limit. A transport only builds
// CallerLinks and calls Admit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/events/loop.h"
#include "tools/gateway/core/call.h"
#include "tools/gateway/core/caller_link.h"
#include "tools/gateway/core/caller_network.h"
#include "tools/gateway/core/log.h"

namespace tools {

struct GatewaySettings {
    CallSettings call;
    // node1, node2 ... are made here, each locked while its door runs (shared with boards
    // and other gateways on the same door directory).
    std::filesystem::path nodeRoot;
    int nodes = 4;
    // Calls at once from one network of this width (one address, for IPv4, by default).
    int perAddress = 2;
    NetworkBits perNetwork;
};

class Gateway {
  public:
    // Every node is taken.
    inline static constexpr std::string_view BusyLine =
        "All lines are busy - please call again later.\r\n";
    // Nodes are free, but the caller's address (or network) has all the calls it may.
    inline static constexpr std::string_view AddressBusyLine =
        "This address already has its calls - please call again later.\r\n";

    Gateway(EventLoop& loop, const GatewaySettings& settings, const GatewayLog& log);
    ~Gateway();
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    // A caller has arrived: a node, or the busy line.
    void Admit(std::unique_ptr<CallerLink> link);
    // A child of the gateway's has ended: the calls look whether it was their door.
    void CheckDoors();
    // Goodbye to every caller; every door ended. Admit refuses from now on.
    void Shutdown();
    // After each round of the loop: calls that have given up their node are logged and go,
    // leaving their links to finish; finished links go.
    void Sweep();

    bool Idle() const { return calls_.empty() && closing_.empty(); }
    // No call holds a node, and every link left has handed all it holds to its connection:
    // nothing is lost if the gateway ends now.
    bool Settled() const;
    std::size_t CallCount() const { return calls_.size(); }
    long Admitted() const { return admitted_; }

  private:
    void Refuse(std::unique_ptr<CallerLink> link, const char* how, const std::string& why,
                std::string_view line);
    int CallsFrom(const std::string& network) const;
    // Whether node `node` can take a door; one log line, now and then, when it cannot.
    std::optional<NodeDirectory> TryNode(int parentFd, int node, bool& held);
    void NoteUnusable(int node, const std::string& why);

    EventLoop& loop_;
    const GatewaySettings& settings_;
    const GatewayLog& log_;
    std::vector<std::unique_ptr<Call>> calls_;
    // Refused callers being told so, and calls' links sending the door's last screen.
    std::vector<std::unique_ptr<CallerLink>> closing_;
    // For each node found unusable, what was logged of it and when: a broken node is not a
    // line in the log for every caller.
    struct Unusable {
        std::string why;
        std::chrono::steady_clock::time_point logged;
    };
    std::map<int, Unusable> unusable_;
    bool stopping_ = false;
    long admitted_ = 0;
};

}  // namespace tools
