#include "tools/gateway/web/uv_loop_bridge.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tools {

UvLoopBridge::UvLoopBridge(EventLoop& loop) : loop_(loop), next_(loop) {
    const int status = uv_loop_init(&uv_);
    if (status != 0) {
        throw std::runtime_error(std::string("cannot start libuv: ") + uv_strerror(status));
    }
    backend_ = uv_backend_fd(&uv_);
    loop_.Watch(backend_, POLLIN, [this](short) { Run(); });
}

UvLoopBridge::~UvLoopBridge() {
    loop_.Forget(backend_);
    next_.Cancel();
    if (uv_loop_close(&uv_) == UV_EBUSY) {
        // Handles the library left open: closed here, so that the loop can go.
        uv_walk(
            &uv_,
            [](uv_handle_t* handle, void*) {
                if (uv_is_closing(handle) == 0) uv_close(handle, nullptr);
            },
            nullptr);
        uv_run(&uv_, UV_RUN_NOWAIT);
        uv_loop_close(&uv_);
    }
}

void UvLoopBridge::Kick() {
    kicked_ = true;
    next_.After(std::chrono::milliseconds(0), [this] { Run(); });
}

void UvLoopBridge::Run() {
    kicked_ = false;
    uv_run(&uv_, UV_RUN_NOWAIT);
    // A change made by a callback of this run reaches epoll only in the next one.
    const int wait = kicked_ ? 0 : uv_backend_timeout(&uv_);
    if (wait >= 0) {
        next_.After(std::chrono::milliseconds(wait), [this] { Run(); });
    } else {
        next_.Cancel();
    }
}

void UvLoopBridge::RunUntilClosed(std::chrono::milliseconds limit) {
    const auto deadline = EventLoop::Clock::now() + limit;
    while (uv_loop_alive(&uv_) != 0 && EventLoop::Clock::now() < deadline) {
        uv_run(&uv_, UV_RUN_NOWAIT);
        pollfd ready{backend_, POLLIN, 0};
        poll(&ready, 1, std::max(0, std::min(uv_backend_timeout(&uv_), 10)));
    }
}

}  // namespace tools
