// Small blocks by size class: each class has a free list and carves new
// blocks from the rest of its newest slab.
#include "standin/blocks.h"

#include <cstdint>
#include <cstdlib>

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
struct SizeClass {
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

// The memory of a slab, and its return. On Linux a slab is mapped with its
// pages already in place: the first import of a process would otherwise
// take each of them through a page fault of its own, one every 4 KiB, which
// costs more than the import writes into the page.
#if defined(__linux__)
[[maybe_unused]] void *NewSlabMemory()
{
    void *m = mmap(nullptr, kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return m == MAP_FAILED ? nullptr : m;
}
[[maybe_unused]] void FreeSlabMemory(void *slab) { munmap(slab, kSlabBytes); }
#else
[[maybe_unused]] void *NewSlabMemory() { return std::malloc(kSlabBytes); }
[[maybe_unused]] void FreeSlabMemory(void *slab) { std::free(slab); }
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
// life. Decided once, before the first block is taken.
bool PlainBlocks()
{
    static const bool plain = std::getenv("VANTREL_PLAIN_BLOCKS") != nullptr;
    return plain;
}

} // namespace

void *TakeBlock(std::size_t size)
{
    if (size == 0)
        size = 1;
    if (size > kLargest || PlainBlocks())
        return ::operator new(size);
    SizeClass &c = classes[ClassOf(size)];
    if (FreeBlock *b = c.free) {
        c.free = b->next;
        ++c.inUse;
        return b;
    }
    const std::size_t blockSize = (ClassOf(size) + 1) * kGrain;
    if (static_cast<std::size_t>(c.restEnd - c.rest) < blockSize)
        NextSlab(c, blockSize);
    void *p = c.rest;
    c.rest += blockSize;
    ++c.inUse;
    return p;
}

void GiveBlock(void *block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (size == 0)
        size = 1;
    if (size > kLargest || PlainBlocks()) {
        ::operator delete(block);
        return;
    }
    SizeClass &c = classes[ClassOf(size)];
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
}

std::size_t BlockBytesHeld() noexcept { return bytesHeld; }

} // namespace standin
