// Small POSIX helpers shared by the host's parts: whole writes and readiness tests that
// survive signals and descriptors someone else left non-blocking.
#pragma once

#include <cstddef>

namespace host {

enum class WriteResult { Done, PeerGone, Failed };

// Writes every byte, waiting for room when the descriptor is non-blocking.
WriteResult WriteAll(int fd, const void* data, std::size_t size);

enum class Readiness { Nothing, Readable, Closed };

// Polls one descriptor for input without waiting.
Readiness PollInput(int fd);

}  // namespace host
