// The material record: defaults, map slots, the decal pass, and the heap
// blocks the reader owns.
#include "reader/record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "reader/stream.h"

namespace {

// Each block carries its size in front of it, so that what the reader
// holds can be counted, and the room it was allocated with (its size, but
// for a spare SXP block taken again for smaller data).
struct alignas(std::max_align_t) BlockHeader {
    size_t size;
    size_t room;
};

// The header in front of a block AllocateBlock handed out (its alignment
// keeps the block aligned for anything).
BlockHeader *HeaderOf(void *block) { return static_cast<BlockHeader *>(block) - 1; }

ReaderMemory held = {0, 0, 0};

void CountTaken(size_t size)
{
    held.blocks += 1;
    held.bytes += size;
    if (held.bytes > held.peakBytes)
        held.peakBytes = held.bytes;
}

void CountGiven(size_t size)
{
    held.blocks -= 1;
    held.bytes -= size;
}

// Released map slots, kept for the slots of the next entries of the same
// read: each entry takes and gives back the same few slots, which the
// general allocator would otherwise sort back into its bins and split out
// again. They count as given back; a read hands them on to the allocator
// when it ends (ReleaseSpareSlots). Under the address sanitizer none are
// kept, so that a slot used after its release is still caught.
#if defined(VANTREL_ADDRESS_SANITIZER)
constexpr int kSpareSlots = 0;
#else
constexpr int kSpareSlots = kSlotCount;
#endif
MapSlot *spareSlots[kSlotCount];
int spareSlotCount = 0;

// A released SXP block, kept the same way for the SXP data of the next
// entries (SXP data is most often a few hundred bytes); only one
// of a small room, so that what the reader holds unseen stays small.
#if defined(VANTREL_ADDRESS_SANITIZER)
constexpr size_t kSpareSxpRoom = 0;
#else
constexpr size_t kSpareSxpRoom = 4096;
#endif
void *spareSxp = nullptr;

} // namespace

namespace reader_internal {

void *AllocateBlock(size_t size)
{
    if (size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    auto *header = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + size));
    if (!header)
        return nullptr;
    header->size = size;
    header->room = size;
    CountTaken(size);
    return header + 1;
}

void *AllocateSxpBlock(size_t size)
{
    if (spareSxp && HeaderOf(spareSxp)->room >= size) {
        void *block = spareSxp;
        spareSxp = nullptr;
        HeaderOf(block)->size = size;
        CountTaken(size);
        return block;
    }
    return AllocateBlock(size);
}

// Out of line: most slots hold no SXP data, and their release loop keeps
// to its own few registers.
READER_NOINLINE void ReleaseSxpBlock(void *block)
{
    if (!block)
        return;
    BlockHeader *header = HeaderOf(block);
    CountGiven(header->size); // a spare too, as a spare slot is
    if (!spareSxp && header->room <= kSpareSxpRoom)
        spareSxp = block;
    else
        std::free(header);
}

void ReleaseBlock(void *block)
{
    if (!block)
        return;
    BlockHeader *header = HeaderOf(block);
    CountGiven(header->size);
    std::free(header);
}

void *ResizeBlock(void *block, size_t size)
{
    BlockHeader *header = HeaderOf(block);
    const size_t old = header->size;
    auto *resized = size > SIZE_MAX - sizeof(BlockHeader)
                        ? nullptr
                        : static_cast<BlockHeader *>(std::realloc(header, sizeof(BlockHeader) + size));
    if (!resized) {
        ReleaseBlock(block);
        return nullptr;
    }
    CountTaken(size); // before the old size is given: the move held both
    CountGiven(old);
    resized->size = size;
    resized->room = size;
    return resized + 1;
}

void ReleaseSpareSlots()
{
    // A spare slot or SXP block was counted as given back when it was
    // released.
    while (spareSlotCount > 0)
        std::free(HeaderOf(spareSlots[--spareSlotCount]));
    if (spareSxp) {
        std::free(HeaderOf(spareSxp));
        spareSxp = nullptr;
    }
}

} // namespace reader_internal

ReaderMemory ReaderMemoryUse() { return held; }

void ResetReaderPeak() { held.peakBytes = held.bytes; }

namespace {

// A new record as InitMaterialRecord makes it, padding included. Every
// entry starts from a copy: a copy of a known size is a few wide moves,
// where clearing the record first is a string instruction with a start-up
// cost of its own.
struct NewRecord {
    MaterialRecord record;
    NewRecord()
    {
        std::memset(&record, 0, sizeof record);
        record.shininess = 50;
        record.shinStrength = 255;
        record.shading = 3;
        record.wireSize = 1.0f;
    }
};

const NewRecord newRecord;

} // namespace

void InitMaterialRecord(MaterialRecord *record)
{
    std::memcpy(record, &newRecord.record, sizeof *record);
}

namespace {

// A new slot as InitMapSlot makes it, padding included, for each of the two
// kinds: the reflection slot's map has settings of its own, every other
// slot starts alike. A new slot is a copy.
struct NewSlots {
    MapSlot plain;
    MapSlot reflection;
    NewSlots()
    {
        std::memset(this, 0, sizeof *this);
        InitMapSlot(&plain, 0);
        InitMapSlot(&reflection, kReflectionSlot);
    }
};

const NewSlots newSlots;

} // namespace

MapSlot *NewMapSlot(int slot)
{
    MapSlot *s;
    if (spareSlotCount > 0) {
        s = spareSlots[--spareSlotCount];
        CountTaken(sizeof(MapSlot));
    } else {
        s = static_cast<MapSlot *>(reader_internal::AllocateBlock(sizeof(MapSlot)));
        if (!s)
            return nullptr;
    }
    std::memcpy(s, slot == kReflectionSlot ? &newSlots.reflection : &newSlots.plain, sizeof *s);
    return s;
}

void InitMapSlot(MapSlot *s, int slot)
{
    s->amount = 100;
    InitMapParams(&s->map, slot, 0);
    InitMapParams(&s->mask, slot, 1);
}

void InitMapParams(MapParams *p, int slot, int isMask)
{
    std::memset(p, 0, sizeof *p);
    if (slot == kReflectionSlot && !isMask) {
        // The reflection map: automatic reflection settings, everything else 0.
        p->isReflection = 1;
        p->cubicShade = 4;
        p->cubicAntialias = 0;
        p->tiling = 0;
        p->cubicSize = 100;
        p->cubicNth = 1;
        return;
    }
    // 10 x 0.01 in single precision: the tie rounds to even, just below 0.1f.
    p->blur = 10 * 0.01f;
    p->uScale = 1.0f;
    p->vScale = 1.0f;
    p->uOffset = 0.0f;
    p->vOffset = 0.0f;
    p->angleSin = 0.0f;
    p->angleCos = 1.0f;
    p->tint1 = RGB24{0, 0, 0};
    p->tint2 = RGB24{255, 255, 255};
    p->redTint = RGB24{255, 0, 0};
    p->greenTint = RGB24{0, 255, 0};
    p->blueTint = RGB24{0, 0, 255};
}

void ApplyDecal(MaterialRecord *record)
{
    for (MapSlot *s : record->maps) {
        if (!s)
            continue;
        if (s->map.isReflection != 1)
            s->map.tiling |= TF_DECAL | TF_NO_TILE;
        if (s->mask.isReflection != 1)
            s->mask.tiling |= TF_DECAL | TF_NO_TILE;
    }
}

void ReleaseMapSlots(MaterialRecord *record)
{
    // A record without slots, as every entry starts, is seen in one pass.
    uintptr_t any = 0;
    for (const MapSlot *s : record->maps)
        any |= reinterpret_cast<uintptr_t>(s);
    if (any == 0)
        return;
    // Unrolled: a slot's test is then a load and a branch, as most slots
    // are empty.
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
    for (MapSlot *&s : record->maps) {
        if (!s)
            continue;
        if (s->map.sxpData)
            reader_internal::ReleaseSxpBlock(s->map.sxpData);
        if (s->mask.sxpData)
            reader_internal::ReleaseSxpBlock(s->mask.sxpData);
        if (spareSlotCount < kSpareSlots) {
            CountGiven(sizeof(MapSlot));
            spareSlots[spareSlotCount++] = s;
        } else {
            reader_internal::ReleaseBlock(s);
        }
        s = nullptr;
    }
}
