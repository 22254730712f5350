#include "tools/gateway/core/gateway.h"

#include <algorithm>

namespace tools {

namespace {

using namespace std::chrono_literals;

// The busy line gets this long to go out.
constexpr auto RefusalLinger = 2s;
// Refused callers still being told so; past this many, a refused caller is simply closed
// (a connect storm must not hold descriptors).
constexpr std::size_t ClosingLimit = 64;

}  // namespace

Gateway::Gateway(EventLoop& loop, const GatewaySettings& settings, const GatewayLog& log)
    : loop_(loop), settings_(settings), log_(log) {}

Gateway::~Gateway() = default;

int Gateway::CallsFrom(const std::string& address) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const auto& call) {
        return call->Peer().address == address;
    }));
}

void Gateway::Admit(std::unique_ptr<CallerLink> link) {
    const CallerPeer& peer = link->Peer();
    if (stopping_) {
        Refuse(std::move(link), "refused", "the gateway is stopping");
        return;
    }
    if (static_cast<int>(calls_.size()) >= settings_.nodes) {
        Refuse(std::move(link), "refused",
               "all " + std::to_string(settings_.nodes) + " nodes are busy");
        return;
    }
    if (CallsFrom(peer.address) >= settings_.perAddress) {
        Refuse(std::move(link), "limit",
               std::to_string(settings_.perAddress) + " calls from this address already");
        return;
    }
    // The lowest free node whose directory is not held by another door (a board's, or
    // another gateway's on the same directory).
    for (int node = 1; node <= settings_.nodes; ++node) {
        const bool ours = std::any_of(calls_.begin(), calls_.end(),
                                      [&](const auto& call) { return call->Node() == node; });
        if (ours) continue;
        try {
            NodeDirectory directory =
                NodeDirectory::ForNode(settings_.nodeRoot, node, std::chrono::milliseconds(0));
            ++admitted_;
            calls_.push_back(std::make_unique<Call>(loop_, settings_.call, log_, std::move(link),
                                                    std::move(directory), node));
            calls_.back()->Start();
            return;
        } catch (const NodeBusyError&) {
            continue;
        } catch (const NodeDirectoryError& fault) {
            log_.Fault(std::string("node ") + std::to_string(node) + ": " + fault.what());
            Refuse(std::move(link), "refused", "no node directory");
            return;
        }
    }
    Refuse(std::move(link), "refused", "every node is held by another program");
}

void Gateway::Refuse(std::unique_ptr<CallerLink> link, const char* how, const std::string& why) {
    log_.Warning(std::string(how) + " peer=" + FormatPeer(link->Peer()) +
                 " via=" + (link->Peer().via.empty() ? "-" : link->Peer().via) + " (" + why + ")");
    if (closing_.size() >= ClosingLimit) return;  // closed as it goes
    link->Send(BusyLine);
    link->Close(RefusalLinger);
    closing_.push_back(std::move(link));
}

void Gateway::ChildExited(pid_t pid, int status) {
    for (const auto& call : calls_) {
        if (call->DoorPid() == pid) {
            call->DoorExited(status);
            return;
        }
    }
}

void Gateway::Shutdown() {
    stopping_ = true;
    for (const auto& call : calls_) call->Shutdown();
}

void Gateway::Sweep() {
    for (auto it = calls_.begin(); it != calls_.end();) {
        if ((*it)->Finished()) {
            (*it)->LogEnd();
            it = calls_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(closing_, [](const auto& link) { return link->Finished(); });
}

}  // namespace tools
