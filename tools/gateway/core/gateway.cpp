#include "tools/gateway/core/gateway.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"
#include "tools/common/nodes/door_process.h"

namespace tools {

namespace {

using namespace std::chrono_literals;

// The busy line gets this long to go out.
constexpr auto RefusalLinger = 2s;
// Refused callers still being told so; past this many, a refused caller is simply closed
// (a connect storm must not hold descriptors).
constexpr std::size_t ClosingLimit = 64;
// A node that stays unusable is logged again after this long.
constexpr auto UnusableRepeat = 60s;

}  // namespace

Gateway::Gateway(EventLoop& loop, const GatewaySettings& settings, const GatewayLog& log)
    : loop_(loop), settings_(settings), log_(log) {}

Gateway::~Gateway() = default;

int Gateway::CallsFrom(const std::string& network) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const auto& call) {
        return call->HoldsNode() &&
               CallerNetwork(call->Peer().address, settings_.perNetwork) == network;
    }));
}

void Gateway::Admit(std::unique_ptr<CallerLink> link) {
    const CallerPeer& peer = link->Peer();
    if (stopping_) {
        Refuse(std::move(link), "refused", "the gateway is stopping", BusyLine);
        return;
    }
    const auto holding = std::count_if(calls_.begin(), calls_.end(),
                                       [](const auto& call) { return call->HoldsNode(); });
    if (holding >= settings_.nodes) {
        Refuse(std::move(link), "refused",
               "all " + std::to_string(settings_.nodes) + " nodes are busy", BusyLine);
        return;
    }
    const std::string network = CallerNetwork(peer.address, settings_.perNetwork);
    if (CallsFrom(network) >= settings_.perAddress) {
        Refuse(std::move(link), "limit",
               std::to_string(settings_.perAddress) +
                   (settings_.perAddress == 1 ? " call from " : " calls from ") +
                   (network == peer.address ? "this address" : network) + " already",
               AddressBusyLine);
        return;
    }
    const base::UniqueFd root(open(settings_.nodeRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.Valid()) {
        Refuse(std::move(link), "refused",
               "cannot open the node directory " + settings_.nodeRoot.string() + ": " +
                   std::strerror(errno) + "; give one the gateway's user can use with --node-dir",
               DoorUnavailableLine);
        return;
    }
    // The lowest free node whose directory is not held by another door (a board's, or
    // another gateway's on the same directory) and can take a door.
    bool held = false;
    std::string firstFault;
    for (int node = 1; node <= settings_.nodes; ++node) {
        const bool ours = std::any_of(calls_.begin(), calls_.end(), [&](const auto& call) {
            return call->HoldsNode() && call->Node() == node;
        });
        if (ours) {
            held = true;
            continue;
        }
        try {
            NodeDirectory directory =
                NodeDirectory::ForNode(root.Get(), settings_.nodeRoot, node, 0ms);
            directory.CheckWritable();
            unusable_.erase(node);
            ++admitted_;
            calls_.push_back(std::make_unique<Call>(loop_, settings_.call, log_, std::move(link),
                                                    std::move(directory), node));
            calls_.back()->Start();
            return;
        } catch (const NodeBusyError&) {
            held = true;
        } catch (const NodeDirectoryError& fault) {
            NoteUnusable(node, fault.what());
            if (firstFault.empty())
                firstFault = "node " + std::to_string(node) + ": " + fault.what();
        }
    }
    // Lines busy, if only some of them; when none can take a door at all, the door is not
    // available, as a board's launcher would say.
    if (held) {
        Refuse(std::move(link), "refused", "every free node is held by another program or unusable",
               BusyLine);
    } else {
        Refuse(std::move(link), "refused", "no node can take the door; " + firstFault,
               DoorUnavailableLine);
    }
}

void Gateway::NoteUnusable(int node, const std::string& why) {
    const auto now = std::chrono::steady_clock::now();
    const auto known = unusable_.find(node);
    if (known != unusable_.end() && known->second.why == why &&
        now - known->second.logged < UnusableRepeat) {
        return;
    }
    unusable_[node] = {why, now};
    log_.Fault("node " + std::to_string(node) + " skipped: " + why);
}

void Gateway::Refuse(std::unique_ptr<CallerLink> link, const char* how, const std::string& why,
                     std::string_view line) {
    log_.Warning(std::string(how) + " " + PeerFields(link->Peer()) + " (" + why + ")");
    if (closing_.size() >= ClosingLimit) return;  // closed as it goes
    link->Send(line);
    link->Close(RefusalLinger);
    closing_.push_back(std::move(link));
}

void Gateway::CheckDoors() {
    for (const auto& call : calls_) call->CheckDoor();
}

void Gateway::Shutdown() {
    stopping_ = true;
    for (const auto& call : calls_) call->Shutdown();
}

void Gateway::Sweep() {
    for (auto it = calls_.begin(); it != calls_.end();) {
        if ((*it)->HoldsNode()) {
            ++it;
            continue;
        }
        (*it)->LogEnd();
        std::unique_ptr<CallerLink> link = (*it)->TakeLink();
        it = calls_.erase(it);
        if (!link->Finished()) closing_.push_back(std::move(link));
    }
    std::erase_if(closing_, [](const auto& link) { return link->Finished(); });
}

bool Gateway::Settled() const {
    return calls_.empty() && std::all_of(closing_.begin(), closing_.end(),
                                         [](const auto& link) { return link->Unsent() == 0; });
}

}  // namespace tools
