// Map channels, mask channels, their sub-chunks, and SXP data.
#include <algorithm>

#include "reader/stream.h"

using namespace reader_internal;

namespace {

// Where a map parameter chunk stores its value: a file name in the
// params' field, every other parameter in the params themselves, its
// handler finding the field from the chunk's row.
void *MapTarget(MapParams *p, const ChunkInfo &c)
{
    return c.role == ChunkRole::String ? static_cast<void *>(p->fileName) : p;
}

// The slot of the current record, created when needed.
int GetSlot(int slot, MapSlot **out)
{
    MaterialRecord *record = readerScratch.currentRecord;
    READ_CHECK(record && slot >= 0 && slot < kSlotCount);
    if (!record->maps[slot])
        record->maps[slot] = NewMapSlot(slot);
    READ_CHECK(record->maps[slot]);
    *out = record->maps[slot];
    return 1;
}

// The amount a percentage leaf of a map channel gives: the bump channel
// turns the integer and fraction forms into 4 x percentage, at most 100;
// the amount chunk 0xA252 is taken as it is everywhere.
int32_t MapAmount(int slot, ChunkRole role, int16_t percent)
{
    if (slot == kBumpSlot && role != ChunkRole::AmountInt)
        return BumpAmountOf(percent);
    return percent;
}

// What the run of common children (TakeCommonChildren) makes of a chunk,
// by its row: the kind of child and, for a map float, the float's index in
// kMapFloats. Every identifier outside the run, an unknown one included,
// ends it.
enum class CommonChild : uint8_t { None, Amount, Float, Tiling, Rotation, FileName };
struct CommonChildRow {
    CommonChild kind;
    uint8_t floatIndex;
};
struct CommonChildRows {
    CommonChildRow row[256]; // by the index byte of kChunkIndex (kNoRow: None)
};

constexpr CommonChildRow CommonChildOf(const ChunkInfo &c)
{
    // A map channel's integer amount leaf (a mask channel's run ends
    // there).
    if (c.role == ChunkRole::PercentInt && (c.where & CP_MAP))
        return {CommonChild::Amount, 0};
    if (!IsMapParameter(c))
        return {CommonChild::None, 0};
    switch (c.role) {
    case ChunkRole::MapFloat: return {CommonChild::Float, static_cast<uint8_t>(c.value - FD_BLUR)};
    case ChunkRole::Tiling: return {CommonChild::Tiling, 0};
    case ChunkRole::Rotation: return {CommonChild::Rotation, 0};
    case ChunkRole::String: return {CommonChild::FileName, 0};
    default: return {CommonChild::None, 0};
    }
}

constexpr CommonChildRows MakeCommonChildRows()
{
    CommonChildRows rows{};
    for (size_t i = 0; i < kChunkCount; ++i)
        rows.row[i] = CommonChildOf(kChunkTable[i]);
    return rows;
}

constexpr CommonChildRows kCommonChildRows = MakeCommonChildRows();
static_assert(kCommonChildRows.row[chunk_index_detail::kNoRow].kind == CommonChild::None,
              "an unknown chunk ends the run");
static_assert(ChunkPayloadSize(FindChunk(0x0030)->payload) == sizeof(int16_t), "the integer amount's payload");

// The run of children, from the stream's position, that a map or mask
// channel most often has, each whole in the stream's buffer: the map
// floats, a map channel's integer amount, the tiling word, the rotation
// and a file name whose body is its text and NUL. Each is stored as its
// handler stores it and its length taken off `left`, the count of the body
// still to walk (which, as in WalkChildren, may pass zero), in one pass over
// the buffer that leaves the stream alone until the run ends. The run ends
// where the count does, or at the first child of any other kind or shape,
// which the channel's walk then takes the general way. Answers the count
// left after the run.
template <bool kAmount>
uint32_t TakeCommonChildren(FILE *f, uint32_t left, MapSlot *s, int slot, MapParams *params)
{
    const uint8_t *const start = BufferedBytes(f);
    const uint8_t *p = start;
    size_t buffered = BufferedCount(f);
    // One child stored; false: the run ends before it.
    auto take = [&](uint8_t row, const uint8_t *body, uint32_t size) {
        const CommonChildRow kind = kCommonChildRows.row[row];
        // The most frequent kind first.
        if (kind.kind == CommonChild::Float) {
            if (size != sizeof(float))
                return false;
            params->*kMapFloats[kind.floatIndex] = LoadF32(body);
            return true;
        }
        if (kind.kind == CommonChild::FileName) {
            const ChunkInfo &c = kChunkTable[row];
            if (size == 0 || size > c.stringLimit || size > sizeof params->fileName || !NulOnlyAtEnd(body, size))
                return false;
            // TakeWholeString's checks and copy, on the bytes at hand.
            readerScratch.stringLimit = c.stringLimit;
            CopyFewBytes<sizeof params->fileName>(reinterpret_cast<uint8_t *>(params->fileName), body, size);
            return true;
        }
        if (kind.kind == CommonChild::Tiling) {
            if (size != sizeof(uint16_t))
                return false;
            params->tiling = LoadU16(body);
            return true;
        }
        if (kind.kind == CommonChild::Amount) {
            if (!kAmount || size != sizeof(int16_t))
                return false;
            readerScratch.lastPercent = LoadI16(body);
            s->amount = MapAmount(slot, ChunkRole::PercentInt, readerScratch.lastPercent);
            return true;
        }
        if (kind.kind == CommonChild::Rotation) {
            if (size != sizeof(uint32_t))
                return false;
            StoreRotation(params, LoadU32(body));
            return true;
        }
        return false;
    };
    while (left != 0 && buffered >= kChunkHeaderSize) {
        const uint32_t length = LoadU32(p + 2);
        if (length < kChunkHeaderSize || length > buffered)
            break;
        if (!take(chunk_index_detail::kChunkIndex.row[LoadU16(p)], p + kChunkHeaderSize, length - kChunkHeaderSize))
            break;
        p += length;
        buffered -= length;
        left -= length;
    }
    PassBuffered(f, static_cast<size_t>(p - start));
    return left;
}

// The walk of a map or mask channel's body: runs of its common children
// taken from the buffer, each other child read and handed to `visit`.
template <bool kAmount, typename Visit>
int WalkChannel(FILE *f, uint32_t count, MapSlot *s, int slot, MapParams *params, Visit visit)
{
    auto takeRun = [&](uint32_t &left) {
        left = TakeCommonChildren<kAmount>(f, left, s, slot, params);
        return left == 0; // else the run ended at a child for `visit`
    };
    return WalkChildrenTaking(f, count, takeRun, visit);
}

// SXP bodies up to this size are read onto the stack before their block
// is allocated.
constexpr size_t kSmallSxpBody = 4096;

// A larger body from a stream that cannot tell how much it holds (a pipe):
// read in pieces into a block that doubles as they come, the first piece
// onto the stack, so that a length beyond what the stream holds takes a
// block of at most twice the bytes it does hold.
int ReadSxpInPieces(FILE *f, uint32_t count, SxpBlock *&target)
{
    uint8_t first[kSmallSxpBody];
    READ_CHECK(ReadBytes(f, first, sizeof first));
    size_t have = sizeof first;
    size_t room = std::min<size_t>(count, 2 * have);
    void *block = AllocateBlock(sizeof(SxpBlock) + room);
    if (block)
        std::memcpy(static_cast<SxpBlock *>(block)->Data(), first, have);
    while (block) {
        auto *sxp = static_cast<SxpBlock *>(block);
        if (!ReadBytes(f, sxp->Data() + have, room - have)) {
            ReleaseBlock(block);
            return ReadFailed();
        }
        have = room;
        if (have == count) {
            sxp->count = static_cast<int32_t>(count);
            target = sxp;
            return 1;
        }
        room = std::min<size_t>(count, 2 * room);
        block = ResizeBlock(block, sizeof(SxpBlock) + room);
    }
    return ReadFailed();
}

} // namespace

namespace reader_internal {

int MapChannel(FILE *f, int slot, uint32_t count)
{
    MapSlot *s = nullptr;
    READ_CHECK(GetSlot(slot, &s));
    s->enabled = 1;
    auto child = [&](const ChunkHeader &h) {
        const ChunkInfo *c = FindChunk(h.id);
        if (c && (c->where & CP_MAP) &&
            (c->role == ChunkRole::PercentInt || c->role == ChunkRole::PercentFloat ||
             c->role == ChunkRole::AmountInt)) {
            READ_CHECK(HandleChunk(f, *c, h.length - kChunkHeaderSize, nullptr));
            s->amount = MapAmount(slot, c->role, readerScratch.lastPercent);
            return 1;
        }
        return ReadMapParameter(f, h, c && IsMapParameter(*c) ? c : nullptr, &s->map);
    };
    return WalkChannel<true>(f, count, s, slot, &s->map, child);
}

// Every child goes to the map parameters: a mask has no amount of its own,
// so percentage leaves here are skipped.
int MaskChannel(FILE *f, int slot, uint32_t count)
{
    MapSlot *s = nullptr;
    READ_CHECK(GetSlot(slot, &s));
    s->enabled = 1;
    return WalkChannel<false>(f, count, s, slot, &s->mask, [&](const ChunkHeader &child) {
        return ReadMapParameter(f, child, FindMapParameter(child.id), &s->mask);
    });
}

int ReadMapParameter(FILE *f, const ChunkHeader &h, const ChunkInfo *c, MapParams *params)
{
    if (!c)
        return SkipChunkBody(f, h);
    READ_CHECK(params);
    // The common parameters whole in the stream's buffer were taken by the
    // channel's walk before their headers were read (TakeCommonChildren);
    // what comes here goes to its handler.
    if (c->role == ChunkRole::String)
        readerScratch.stringLimit = c->stringLimit;
    return HandleChunk(f, *c, h.length - kChunkHeaderSize, MapTarget(params, *c));
}

int SxpData(FILE *f, int slot, uint32_t count, int isMask)
{
    if (count == 0)
        return 1;
    MapSlot *s = nullptr;
    READ_CHECK(GetSlot(slot, &s));
    SxpBlock *&target = isMask ? s->mask.sxpData : s->map.sxpData;
    ReleaseSxpBlock(target);
    target = nullptr;

    // The body must be in the file (and countable in the block's int32)
    // before anything is allocated for it. A small body is simply read
    // first, which shows that it is there; a larger one is measured against
    // the end of the stream, which costs two seeks and a refill of the
    // stream's buffer, or, where the stream cannot seek, read in pieces.
    READ_CHECK(count <= kMostSxpBytes);
    if (InBuffer(f, count)) {
        // A body in the stream's buffer is there, and goes from the buffer
        // straight into its block.
        auto *block = static_cast<SxpBlock *>(AllocateSxpBlock(sizeof(SxpBlock) + count));
        READ_CHECK(block);
        block->count = static_cast<int32_t>(count);
        std::memcpy(block->Data(), BufferedBytes(f), count);
        PassBuffered(f, count);
        target = block;
        return 1;
    }
    uint8_t smallBody[kSmallSxpBody];
    const bool small = count <= sizeof smallBody;
    if (small) {
        READ_CHECK(ReadBytes(f, smallBody, count));
    } else {
        const Holds holds = StreamHolds(f, count);
        READ_CHECK(holds != Holds::No);
        if (holds == Holds::CannotTell)
            return ReadSxpInPieces(f, count, target);
    }
    auto *block = static_cast<SxpBlock *>(AllocateSxpBlock(sizeof(SxpBlock) + count));
    READ_CHECK(block);
    block->count = static_cast<int32_t>(count);
    if (small) {
        std::memcpy(block->Data(), smallBody, count);
    } else if (!ReadBytes(f, block->Data(), count)) {
        ReleaseBlock(block);
        return ReadFailed();
    }
    target = block;
    return 1;
}

} // namespace reader_internal

int ReadMapChannel(FILE *f, int slot, uint32_t count)
{
    StreamLockGuard lock(f);
    return MapChannel(f, slot, count);
}

int ReadMaskChannel(FILE *f, int slot, uint32_t count)
{
    StreamLockGuard lock(f);
    return MaskChannel(f, slot, count);
}

// The chunk goes where its own header says. The identifier is the caller's
// peek at that header; a peek that was not this chunk's (a stream moved in
// between) must not have one parameter's bytes stored as another's.
int ReadMapSubChunk(FILE *f, uint16_t /*peeked id*/, MapParams *params)
{
    StreamLockGuard lock(f);
    ChunkHeader h{};
    READ_CHECK(ReadChunkHeader(f, &h));
    return ReadMapParameter(f, h, FindMapParameter(h.id), params);
}

int ReadSxpData(FILE *f, int slot, uint32_t count, int isMask)
{
    StreamLockGuard lock(f);
    return SxpData(f, slot, count, isMask);
}
