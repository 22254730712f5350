// A heap-call counter to preload into the mervano program (LD_PRELOAD): it counts every
// malloc, calloc, realloc and aligned allocation, and notes the count at the first byte the
// program writes to standard output, which is the end of its start-up. At exit it appends
// one line to the file named by MERVANO_ALLOC_REPORT:
//   total=<calls> at_first_output=<calls> after_first_output=<calls> bytes_after=<bytes>
// Compiled to nothing unless MERVANO_MALLOC_COUNTER is defined, since the benchmark
// executable gathers every source file of this folder.
#ifdef MERVANO_MALLOC_COUNTER

#include <fcntl.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<unsigned long> Calls{0};
std::atomic<unsigned long> BytesAfter{0};
std::atomic<long> AtFirstOutput{-1};

void Count(size_t size) {
    Calls.fetch_add(1, std::memory_order_relaxed);
    if (AtFirstOutput.load(std::memory_order_relaxed) >= 0)
        BytesAfter.fetch_add(size, std::memory_order_relaxed);
}

__attribute__((destructor)) void Report() {
    const char* path = std::getenv("MERVANO_ALLOC_REPORT");
    if (path == nullptr) return;
    const long total = static_cast<long>(Calls.load());
    long marker = AtFirstOutput.load();
    if (marker < 0) marker = total;
    char line[160];
    const int n = std::snprintf(line, sizeof line,
                                "total=%ld at_first_output=%ld after_first_output=%ld "
                                "bytes_after=%lu\n",
                                total, marker, total - marker, BytesAfter.load());
    const int fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND, 0644));
    if (fd < 0) return;
    if (n > 0) ::syscall(SYS_write, fd, line, static_cast<size_t>(n));
    ::syscall(SYS_close, fd);
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    Count(size);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    Count(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    Count(size);
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
    Count(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    Count(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    Count(size);
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    __libc_free(p);
}

// The end of start-up: the first byte towards the caller or the redirected console.
ssize_t write(int fd, const void* data, size_t size) {
    if (fd == STDOUT_FILENO && AtFirstOutput.load(std::memory_order_relaxed) < 0)
        AtFirstOutput.store(static_cast<long>(Calls.load()));
    return static_cast<ssize_t>(::syscall(SYS_write, fd, data, size));
}

}  // extern "C"

#endif  // MERVANO_MALLOC_COUNTER
