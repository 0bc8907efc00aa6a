// The stand-in host's own memory: small blocks of a few sizes, handed out
// from slabs and taken back onto a free list of their size.
//
// An import makes a few small objects an entry (its material and
// textures: three for an entry with two bitmaps; a call log or channel
// table that outgrows the room in its object takes a block more), and the
// next import releases them all at once. The general allocator sorts such a flood back into its
// bins and splits it up again block by block; here a block of the same size
// comes straight off its list.
//
// The host's objects are made and released on its main thread, so the
// blocks are not locked.
#pragma once

#include <cstddef>
#include <new>

#include "../hostapi.h"

namespace standin {

// A block of at least `size` bytes, aligned for any object; blocks larger
// than the largest class come from the general allocator.
HOSTAPI void *TakeBlock(std::size_t size);
// Gives back a block taken with the same size.
HOSTAPI void GiveBlock(void *block, std::size_t size) noexcept;
// Gives back the slabs of every size of which no block is in use (after a
// session has released its objects): to the general allocator, or on
// Linux to a pool of slabs, whose arenas go back to the system once all
// their slabs are in it.
HOSTAPI void ReleaseFreeBlocks() noexcept;
// Bytes held in slabs, in use or free.
HOSTAPI std::size_t BlockBytesHeld() noexcept;

// A standard allocator over the blocks, for the containers of the host's
// objects.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() noexcept = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U> &) noexcept
    {
    }
    T *allocate(std::size_t n) { return static_cast<T *>(TakeBlock(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { GiveBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U> &) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const BlockAllocator<U> &) const noexcept
    {
        return false;
    }
};

// Objects of a class deriving from this one live in blocks.
struct InBlocks {
    static void *operator new(std::size_t size) { return TakeBlock(size); }
    static void operator delete(void *p, std::size_t size) noexcept { GiveBlock(p, size); }
};

} // namespace standin
