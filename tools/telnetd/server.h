// Serves callers one at a time: each gets a fresh working directory and its own door.
#pragma once

#include <csignal>
#include <filesystem>

namespace tools {

struct ServerSettings {
    std::filesystem::path doorDir;
    std::filesystem::path doorBinary;
    // Sessions to serve before returning; 0 serves until `stop` is raised.
    long sessions = 0;
};

// Accepts on `listener` until done; returns 0, or 1 when the door directory is unusable.
int Serve(int listener, const ServerSettings& settings, const volatile std::sig_atomic_t& stop);

}  // namespace tools
