// libuv's loop, which the web transport's library runs on, driven from the gateway's
// EventLoop: libuv keeps all its descriptors behind one epoll descriptor, which is watched
// like any other, and libuv's next deadline becomes a timer. So the web transport's
// callbacks run between two rounds of the gateway's loop, as every handler there does, and
// the gateway stays one thread.
#pragma once

#include <uv.h>

#include <chrono>

#include "tools/common/events/loop.h"

namespace tools {

class UvLoopBridge {
  public:
    // std::runtime_error when libuv cannot make its loop.
    explicit UvLoopBridge(EventLoop& loop);
    // Closes whatever handles are left and the loop.
    ~UvLoopBridge();
    UvLoopBridge(const UvLoopBridge&) = delete;
    UvLoopBridge& operator=(const UvLoopBridge&) = delete;

    uv_loop_t* Loop() { return &uv_; }
    // Something on the libuv loop was changed from outside it (a watcher started or stopped
    // only takes effect inside a run): libuv runs once more in the next round.
    void Kick();
    // After the library on the loop has been shut down: runs libuv until its handles have
    // closed, for `limit` at most.
    void RunUntilClosed(std::chrono::milliseconds limit);

  private:
    void Run();

    EventLoop& loop_;
    uv_loop_t uv_{};
    int backend_ = -1;
    ScopedTimer next_;
    bool kicked_ = false;
};

}  // namespace tools
