// One caller's visit: working directory, drop file, door, relay, clean-up.
#pragma once

#include <csignal>
#include <filesystem>

namespace tools {

// Runs the door for the client on `client` and removes the working directory afterwards.
// Faults are reported on standard error; the client is closed in every case.
void RunSession(int client, const std::filesystem::path& doorDir,
                const std::filesystem::path& doorBinary, const volatile std::sig_atomic_t& stop);

}  // namespace tools
