/*
 * Stands in for the process's heap functions, stat and fopen64: each adds one to a counter where
 * it is counted, then passes the call on. The heap functions go to the C library's __libc_ entry
 * points, stat to fstatat, and fopen64 to the next definition the dynamic linker finds. The totals
 * only grow, so a caller takes CountsNow before and after the work and subtracts.
 */
#include "benchmarks/Counting.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdio>

// The C library's own allocator, under the names it exports for programs that replace malloc.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// The benchmarks run on one thread: a plain increment, no locked instruction.
std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> existenceTests{0};
std::atomic<std::uint64_t> fileOpens{0};

// Load and store are two steps, so increments made by two threads at once could be lost.
void Count(std::atomic<std::uint64_t>& counter) {
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    Count(allocations);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    Count(allocations);
    return __libc_calloc(count, size);
}

// Counts one allocation per call, also when the block is resized in place.
void* realloc(void* block, std::size_t size) noexcept {
    Count(allocations);
    return __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    Count(allocations);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    Count(allocations);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
    Count(allocations);
    void* const memory = __libc_memalign(alignment, size);
    // Failure is reported by the return value alone, and *block keeps what it held.
    if (memory == nullptr) {
        return 12;  // ENOMEM
    }
    *block = memory;
    return 0;
}

// Not counted, but replaced with the rest so that blocks go back to the allocator that made them.
void free(void* block) noexcept {
    __libc_free(block);
}

int stat(const char* path, struct stat* status) noexcept {
    Count(existenceTests);
    // Calling stat here would re-enter this function. AT_FDCWD and flags 0 keep its meaning:
    // relative paths start at the current folder and links are followed.
    return fstatat(AT_FDCWD, path, status, 0);
}

std::FILE* fopen64(const char* path, const char* mode) {
    using Open = std::FILE* (*)(const char*, const char*);
    // RTLD_NEXT skips this definition, which would otherwise call itself. The lookup runs once, on
    // the first call.
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen64"));
    Count(fileOpens);
    return open(path, mode);
}

}  // extern "C"

namespace bench {

Counts CountsNow() {
    return {allocations.load(std::memory_order_relaxed),
            existenceTests.load(std::memory_order_relaxed),
            fileOpens.load(std::memory_order_relaxed)};
}

}  // namespace bench
