// Small blocks by size class: each class has a free list and carves new
// blocks from the rest of its newest slab.
#include "standin/blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "standin/noinline.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace standin {

namespace {

constexpr std::size_t kGrain = 16;   // block sizes are multiples of this
constexpr std::size_t kLargest = 4096;
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock *next;
};

struct Slab {
    Slab *next;
};

// A class's slabs form a list in the order they were made. Blocks are carved
// from the slab `current` onwards; a released block goes onto the free
// list. When the last block of a class in use is released, the class starts
// over at its first slab, so that the next import takes its blocks in
// address order again instead of from a list that leads all over the slabs.
struct alignas(64) SizeClass { // a line each, found by a shift
    FreeBlock *free;
    char *rest; // the uncarved part of slab `current`
    char *restEnd;
    Slab *first, *last, *current;
    std::size_t inUse;
};

// Zero-initialised and never destroyed, so objects released during the
// program's own clean-up still find it.
SizeClass classes[kClasses];
std::size_t bytesHeld = 0;

// The memory of a slab, and its return.
#if defined(__linux__)
// On Linux the slabs are carved from arenas of 2 MiB, aligned to 2 MiB and
// offered to the kernel for a huge page each. The first import of a process
// takes all its memory fresh: a page fault that clears 4 KiB costs more
// than the import writes into the page, and one fault that clears 2 MiB
// costs a fraction of 512 of them (where the kernel gives no huge page the
// arena's pages are put in place at once instead). A released slab waits in
// a pool for the next one taken; an arena goes back to the system, in
// ReleaseFreeBlocks, once all the slabs carved from it are in the pool.
constexpr std::size_t kArenaBytes = 2 * 1024 * 1024;
constexpr std::size_t kSlabsPerArena = kArenaBytes / kSlabBytes;
static_assert(kArenaBytes % kSlabBytes == 0, "an arena is whole slabs");

struct Arena {
    char *base;
    std::size_t carved; // slabs carved from it so far
    bool idle;          // every carved slab in the pool (ReleaseIdleArenas)
};

// Like the size classes, never destroyed (and so never unmapped at exit).
std::vector<Arena> *arenas = nullptr;
std::vector<void *> *slabPool = nullptr;

char *MapArena()
{
    // Twice the size, so that an aligned arena lies inside; the rest goes.
    void *m = mmap(nullptr, 2 * kArenaBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    char *start = static_cast<char *>(m);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
    char *base = start + ((kArenaBytes - at % kArenaBytes) % kArenaBytes);
    if (base != start)
        munmap(start, static_cast<std::size_t>(base - start));
    munmap(base + kArenaBytes, kArenaBytes - static_cast<std::size_t>(base - start));
#if defined(MADV_HUGEPAGE)
    madvise(base, kArenaBytes, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
    madvise(base, kArenaBytes, MADV_POPULATE_WRITE); // a kernel without it: pages on demand
#endif
    return base;
}

[[maybe_unused]] void *NewSlabMemory()
{
    if (!arenas) {
        arenas = new std::vector<Arena>;
        slabPool = new std::vector<void *>;
    }
    if (!slabPool->empty()) {
        void *slab = slabPool->back();
        slabPool->pop_back();
        return slab;
    }
    if (arenas->empty() || arenas->back().carved == kSlabsPerArena) {
        char *base = MapArena();
        if (!base)
            return nullptr;
        arenas->push_back({base, 0, false});
        // Room for every slab of the arenas so far: a released slab never
        // needs the pool to grow.
        slabPool->reserve(arenas->size() * kSlabsPerArena);
    }
    Arena &a = arenas->back();
    return a.base + kSlabBytes * a.carved++;
}

[[maybe_unused]] void FreeSlabMemory(void *slab) { slabPool->push_back(slab); }

// Unmaps the arenas all of whose carved slabs are in the pool. Only the
// newest arena can have slabs left to carve; it stays the last one.
void ReleaseIdleArenas() noexcept
{
    if (!arenas || slabPool->empty())
        return;
    std::sort(slabPool->begin(), slabPool->end(), std::less<void *>());
    std::sort(arenas->begin(), arenas->end(),
              [](const Arena &x, const Arena &y) { return std::less<char *>()(x.base, y.base); });
    auto arenaOf = [](const void *slab) {
        return reinterpret_cast<std::uintptr_t>(slab) / kArenaBytes * kArenaBytes;
    };
    // Sweeps the sorted pool along the sorted arenas (every pooled slab
    // lies in one), keeping the slabs of the arenas that stay.
    std::vector<void *> &pool = *slabPool;
    std::size_t at = 0, kept = 0;
    for (Arena &a : *arenas) {
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(a.base);
        std::size_t end = at;
        while (end < pool.size() && arenaOf(pool[end]) == base)
            ++end;
        a.idle = end - at == a.carved;
        for (std::size_t i = at; !a.idle && i < end; ++i)
            pool[kept++] = pool[i];
        at = end;
    }
    pool.resize(kept);
    for (const Arena &a : *arenas) {
        if (a.idle)
            munmap(a.base, kArenaBytes);
    }
    arenas->erase(std::remove_if(arenas->begin(), arenas->end(), [](const Arena &x) { return x.idle; }),
                  arenas->end());
    const auto open = std::find_if(arenas->begin(), arenas->end(), [](const Arena &x) { return x.carved < kSlabsPerArena; });
    if (open != arenas->end())
        std::iter_swap(open, arenas->end() - 1);
}
#else
[[maybe_unused]] void *NewSlabMemory() { return std::malloc(kSlabBytes); }
[[maybe_unused]] void FreeSlabMemory(void *slab) { std::free(slab); }
void ReleaseIdleArenas() noexcept {}
#endif

#if !defined(VANTREL_ADDRESS_SANITIZER)

constexpr std::size_t kSlabHeader = 16; // keeps the blocks 16-byte aligned

constexpr std::size_t BlocksEnd(std::size_t blockSize)
{
    return kSlabHeader + (kSlabBytes - kSlabHeader) / blockSize * blockSize;
}

std::size_t ClassOf(std::size_t size) { return (size - 1) / kGrain; }

// Moves carving on to the next slab of the class, made when there is none.
void NextSlab(SizeClass &c, std::size_t blockSize)
{
    Slab *next = c.current ? c.current->next : c.first;
    if (!next) {
        next = static_cast<Slab *>(NewSlabMemory());
        if (!next)
            throw std::bad_alloc();
        next->next = nullptr;
        (c.last ? c.last->next : c.first) = next;
        c.last = next;
        bytesHeld += kSlabBytes;
    }
    c.current = next;
    c.rest = reinterpret_cast<char *>(next) + kSlabHeader;
    c.restEnd = reinterpret_cast<char *>(next) + BlocksEnd(blockSize);
}

#endif

} // namespace

#if defined(VANTREL_ADDRESS_SANITIZER)

// Under the address sanitizer every block is the general allocator's own,
// so that a use after release is still caught.
void *TakeBlock(std::size_t size) { return ::operator new(size); }
void GiveBlock(void *block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

// With VANTREL_PLAIN_BLOCKS set in the environment every block is the
// general allocator's own, so that a memory checker sees each object's
// life. Decided once, by the first block taken or given back.
enum BlockMode { kUndecided, kClassBlocks, kPlainBlocks };
BlockMode blockMode = kUndecided;

BlockMode DecideBlockMode()
{
    if (blockMode == kUndecided)
        blockMode = std::getenv("VANTREL_PLAIN_BLOCKS") != nullptr ? kPlainBlocks : kClassBlocks;
    return blockMode;
}

// A block off the class's free list, or else from the rest of its slab;
// null when it has neither.
inline void *TakeFromClass(SizeClass &c, std::size_t blockSize)
{
    if (FreeBlock *b = c.free) {
        c.free = b->next;
        ++c.inUse;
        return b;
    }
    if (static_cast<std::size_t>(c.restEnd - c.rest) < blockSize)
        return nullptr;
    void *p = c.rest;
    c.rest += blockSize;
    ++c.inUse;
    return p;
}

// A block onto its class's free list; the class's last block in use makes
// it start over at its first slab.
inline void GiveToClass(SizeClass &c, void *block)
{
    if (--c.inUse == 0) {
        c.free = nullptr;
        c.current = nullptr;
        c.rest = c.restEnd = nullptr;
        return;
    }
    FreeBlock *b = static_cast<FreeBlock *>(block);
    b->next = c.free;
    c.free = b;
}

// Everything else: the general allocator's blocks (size 0 taken as 1), the
// first block and the move to a class's next slab. Out of line, so that
// the common paths keep no registers of their own.
STANDIN_NOINLINE void *TakeBlockSlowly(std::size_t size)
{
    if (size == 0)
        size = 1;
    if (size > kLargest || DecideBlockMode() == kPlainBlocks)
        return ::operator new(size);
    SizeClass &c = classes[ClassOf(size)];
    const std::size_t blockSize = (ClassOf(size) + 1) * kGrain;
    if (void *p = TakeFromClass(c, blockSize))
        return p;
    NextSlab(c, blockSize);
    return TakeFromClass(c, blockSize);
}

STANDIN_NOINLINE void GiveBlockSlowly(void *block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (size == 0)
        size = 1;
    if (size > kLargest || DecideBlockMode() == kPlainBlocks)
        ::operator delete(block);
    else
        GiveToClass(classes[ClassOf(size)], block);
}

} // namespace

// The common paths: a size of a class (size 0 wraps round to a class far
// past the last one and takes the slow path), once the blocks are known to
// be the classes' own.
void *TakeBlock(std::size_t size)
{
    const std::size_t k = ClassOf(size);
    if (k < kClasses && blockMode == kClassBlocks) {
        if (void *p = TakeFromClass(classes[k], (k + 1) * kGrain))
            return p;
    }
    return TakeBlockSlowly(size);
}

void GiveBlock(void *block, std::size_t size) noexcept
{
    const std::size_t k = ClassOf(size);
    if (block && k < kClasses && blockMode == kClassBlocks)
        GiveToClass(classes[k], block);
    else
        GiveBlockSlowly(block, size);
}

#endif

void ReleaseFreeBlocks() noexcept
{
    for (SizeClass &c : classes) {
        if (c.inUse != 0 || !c.first)
            continue;
        while (Slab *s = c.first) {
            c.first = s->next;
            FreeSlabMemory(s);
            bytesHeld -= kSlabBytes;
        }
        c = SizeClass{};
    }
    ReleaseIdleArenas();
}

std::size_t BlockBytesHeld() noexcept { return bytesHeld; }

} // namespace standin
