#include "tools/telnetd/server.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

#include "tools/telnetd/session.h"

namespace tools {

int Serve(int listener, const ServerSettings& settings, const volatile std::sig_atomic_t& stop) {
    std::error_code error;
    if (!std::filesystem::is_directory(settings.doorDir, error)) {
        std::cerr << "mervano-telnetd: door directory " << settings.doorDir.string() << " not found"
                  << std::endl;
        return 1;
    }
    long served = 0;
    while (!stop && (settings.sessions == 0 || served < settings.sessions)) {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno != EINTR && errno != ECONNABORTED) {
                std::cerr << "mervano-telnetd: accept: " << std::strerror(errno) << std::endl;
                // Out of descriptors, say: give the system a moment rather than spin.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            continue;
        }
        ++served;
        std::cerr << "mervano-telnetd: caller connected" << std::endl;
        RunSession(client, settings.doorDir, settings.doorBinary, stop);
    }
    return 0;
}

}  // namespace tools
