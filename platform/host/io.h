// Small POSIX helpers shared by the host's parts: whole writes and readiness tests that
// survive signals and descriptors someone else left non-blocking.
#pragma once

#include <cstddef>

namespace host {

enum class WriteResult { Done, PeerGone, Failed };

// Writes every byte, waiting for room when the descriptor is non-blocking. `giveUp`, when
// given, is asked before each write and after a signal interrupts one: true abandons the
// rest (as PeerGone), so that a hang-up cannot leave the program stuck in a write.
WriteResult WriteAll(int fd, const void* data, std::size_t size, bool (*giveUp)() = nullptr);

enum class Readiness { Nothing, Readable, Closed };

// True when the far end of an input descriptor has hung up (whatever it still holds).
bool HangUpPending(int fd);

// Polls one descriptor for input without waiting. With outFd (another descriptor, the
// output of the same line), `readerGone` is set when that output has lost its reader (a
// pipe's reader or a socket's peer closed), in the same call.
Readiness PollInput(int fd, int outFd = -1, bool* readerGone = nullptr);

}  // namespace host
