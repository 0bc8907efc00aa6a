/*
 * Puts wrappers in front of the C library's allocation functions; they pass each request on to the
 * __libc_ entry points and, while counting is on, keep a running total, its peak and a block
 * count. Start zeroes the figures, Read copies them without stopping the count, and Stop freezes
 * them. Without glibc, stubs report that nothing is available.
 */
#include "heap_counter.h"

#if defined(__GLIBC__)
#include <cerrno>
#include <cstdint>
#include <malloc.h>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
void *__libc_memalign(size_t, size_t);
}

namespace {
// The benchmarks run on one thread; the counters are plain.
bool counting = false;
long long held = 0;
long long peak = 0;
long long blocks = 0;

inline void Added(void *p)
{
    if (!counting || !p)
        return;
    held += static_cast<long long>(malloc_usable_size(p));
    ++blocks;
    if (held > peak)
        peak = held;
}
// Has to run before the block is freed, since the size is read from the live block. The total can
// go below zero when blocks from before Start are freed.
inline void Removed(void *p)
{
    if (counting && p)
        held -= static_cast<long long>(malloc_usable_size(p));
}
} // namespace

extern "C" {

void *malloc(size_t n)
{
    void *p = __libc_malloc(n);
    Added(p);
    return p;
}

void *calloc(size_t n, size_t size)
{
    void *p = __libc_calloc(n, size);
    Added(p);
    return p;
}

void *realloc(void *old, size_t n)
{
    // Taken first, because the old block may be gone after the call.
    const long long before = (counting && old) ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void *p = __libc_realloc(old, n);
    // A null result with a nonzero size means failure: the old block is still held, so nothing
    // changes. With size 0, null means the old block was freed.
    if (counting && (p || n == 0)) {
        held -= before;
        if (p) {
            held += static_cast<long long>(malloc_usable_size(p));
            ++blocks;
            if (held > peak)
                peak = held;
        }
    }
    return p;
}

void free(void *p)
{
    Removed(p);
    __libc_free(p);
}

void *memalign(size_t alignment, size_t n)
{
    void *p = __libc_memalign(alignment, n);
    Added(p);
    return p;
}

void *aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }

int posix_memalign(void **out, size_t alignment, size_t n)
{
    // A power of two shares no bits with itself minus one; 24 & 23 is 16, so 24 is refused.
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void *valloc(size_t n) { return memalign(4096, n); }

// Rounds up to whole 4096-byte pages: 5000 becomes 8192.
void *pvalloc(size_t n) { return memalign(4096, (n + 4095) & ~static_cast<size_t>(4095)); }

} // extern "C"

namespace bench::heap {

bool Available() { return true; }

void Start()
{
    held = 0;
    peak = 0;
    blocks = 0;
    counting = true;
}

Figures Read() { return Figures{held, peak, blocks}; }

void Stop() { counting = false; }

} // namespace bench::heap

#else

namespace bench::heap {
bool Available() { return false; }
void Start() {}
Figures Read() { return Figures{}; }
void Stop() {}
} // namespace bench::heap

#endif
