// The gateway proper: a small board of its own with a fixed number of nodes. It admits the
// callers every transport hands it (a node each, or the busy line), enforces the limits on
// nodes and on calls from one address, keeps each call until both its connection and its
// door are gone, and logs every call's start and end. A transport only builds CallerLinks
// and calls Admit.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/common/events/loop.h"
#include "tools/gateway/core/call.h"
#include "tools/gateway/core/caller_link.h"
#include "tools/gateway/core/log.h"

namespace tools {

struct GatewaySettings {
    CallSettings call;
    // node1, node2 ... are made here, each locked while its door runs (shared with boards
    // and other gateways on the same door directory).
    std::filesystem::path nodeRoot;
    int nodes = 4;
    int perAddress = 2;
};

class Gateway {
  public:
    inline static constexpr std::string_view BusyLine =
        "All lines are busy - please call again later.\r\n";

    Gateway(EventLoop& loop, const GatewaySettings& settings, const GatewayLog& log);
    ~Gateway();
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    // A caller has arrived: a node, or the busy line.
    void Admit(std::unique_ptr<CallerLink> link);
    // A child was reaped.
    void ChildExited(pid_t pid, int status);
    // Goodbye to every caller; every door ended. Admit refuses from now on.
    void Shutdown();
    // After each round of the loop: finished calls are logged and go, closed links go.
    void Sweep();

    bool Idle() const { return calls_.empty() && closing_.empty(); }
    std::size_t CallCount() const { return calls_.size(); }
    long Admitted() const { return admitted_; }

  private:
    void Refuse(std::unique_ptr<CallerLink> link, const char* how, const std::string& why);
    int CallsFrom(const std::string& address) const;

    EventLoop& loop_;
    const GatewaySettings& settings_;
    const GatewayLog& log_;
    std::vector<std::unique_ptr<Call>> calls_;
    std::vector<std::unique_ptr<CallerLink>> closing_;  // refused, being told so
    bool stopping_ = false;
    long admitted_ = 0;
};

}  // namespace tools
