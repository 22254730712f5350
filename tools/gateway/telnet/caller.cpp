#include "tools/gateway/telnet/caller.h"

namespace tools {

static_assert(SocketLink::Chunk <= TelnetFilter::ChunkLimit,
              "the filter takes the link's chunks whole");

TelnetCaller::TelnetCaller(EventLoop& loop, int fd, CallerPeer peer, const TelnetSettings& settings)
    : SocketLink(loop, fd, std::move(peer), TelnetFilter::QueueLimit), filter_(settings) {
    Begin();
}

CallerTerminal TelnetCaller::Terminal() const {
    const TelnetTerminal& told = filter_.Terminal();
    CallerTerminal terminal;
    terminal.type = told.type;
    terminal.settled = told.typeAnswered;
    terminal.columns = told.columns;
    terminal.rows = told.rows;
    return terminal;
}

}  // namespace tools
