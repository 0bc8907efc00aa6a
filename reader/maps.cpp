// Map channels, mask channels, their sub-chunks, and SXP data.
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

// The amount a percentage leaf of a map channel gives: the bump channel
// turns the integer and fraction forms into 4 x percentage, at most 100;
// the amount chunk 0xA252 is taken as it is everywhere.
int32_t MapAmount(int slot, ChunkRole role, int16_t percent)
{
    if (slot == kBumpSlot && role != ChunkRole::AmountInt)
        return percent > 20 ? 100 : percent * 4;
    return percent;
}

// A map float parameter (a row of role MapFloat) whose whole chunk, its
// float and nothing after it, is next in the stream's buffer: stored in
// the params as its handler would store it, the chunk passed and its
// length taken off `remaining`; true then. Else nothing is read.
bool TakeMapFloat(FILE *f, uint32_t &remaining, MapParams *params)
{
    static_assert(ChunkPayloadSize(chunk_table_detail::RolePayload(ChunkRole::MapFloat)) == sizeof(float),
                  "a map float's payload");
    constexpr uint32_t kLength = kChunkHeaderSize + sizeof(float);
    if (!InBuffer(f, kLength))
        return false;
    const uint8_t *p = BufferedBytes(f);
    const ChunkInfo *c = FindChunk(LoadU16(p));
    if (!c || c->role != ChunkRole::MapFloat || !(c->where & CP_MASK) || LoadU32(p + 2) != kLength)
        return false;
    MapFloatField(params, *c) = LoadF32(p + kChunkHeaderSize);
    PassBuffered(f, kLength);
    remaining -= kLength;
    return true;
}

// SXP bodies up to this size are read onto the stack before their block
// is allocated.
constexpr size_t kSmallSxpBody = 4096;

} // namespace

namespace reader_internal {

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

int MapChannel(FILE *f, int slot, uint32_t count)
{
    MapSlot *s = nullptr;
    READ_CHECK(GetSlot(slot, &s));
    s->enabled = 1;
    static_assert(FindChunk(0x0030)->role == ChunkRole::PercentInt, "the integer percentage leaf");
    auto amount = [&](const uint32_t *w) {
        KeepPercentInt(w);
        s->amount = MapAmount(slot, ChunkRole::PercentInt, readerScratch.lastPercent);
    };
    auto child = [&](const ChunkHeader &h) {
        const ChunkInfo *c = FindChunk(h.id);
        if (c && (c->where & CP_MAP) &&
            (c->role == ChunkRole::PercentInt || c->role == ChunkRole::PercentFloat ||
             c->role == ChunkRole::AmountInt)) {
            READ_CHECK(HandleChunk(f, *c, h.length - kChunkHeaderSize, nullptr));
            s->amount = MapAmount(slot, c->role, readerScratch.lastPercent);
            return 1;
        }
        return ReadMapParameter(f, h, c && (c->where & CP_MASK) ? c : nullptr, &s->map);
    };
    // The map's float parameters and its integer amount, its most common
    // children, are taken whole from the stream's buffer when they are there.
    auto take = [&](uint32_t &left) {
        return TakeMapFloat(f, left, &s->map) || BufferedLeaf<0x0030, CP_MAP>::Take(f, left, amount);
    };
    return WalkChildrenTaking(f, count, take, child);
}

// Every child goes to the map parameters: a mask has no amount of its own,
// so percentage leaves here are skipped.
int MaskChannel(FILE *f, int slot, uint32_t count)
{
    MapSlot *s = nullptr;
    READ_CHECK(GetSlot(slot, &s));
    s->enabled = 1;
    auto take = [&](uint32_t &left) { return TakeMapFloat(f, left, &s->mask); };
    return WalkChildrenTaking(f, count, take, [&](const ChunkHeader &child) {
        return ReadMapParameter(f, child, FindChunkIn(child.id, CP_MASK), &s->mask);
    });
}

int ReadMapParameter(FILE *f, const ChunkHeader &h, const ChunkInfo *c, MapParams *params)
{
    if (!c)
        return SkipChunkBody(f, h);
    READ_CHECK(params);
    // A rotation or a tiling word with nothing after it is taken from the
    // stream's buffer when it is there, as its handler would store it (the
    // floats were taken before their headers, by TakeMapFloat).
    using chunk_table_detail::RolePayload;
    static_assert(ChunkPayloadSize(RolePayload(ChunkRole::Rotation)) == 4 &&
                      ChunkPayloadSize(RolePayload(ChunkRole::Tiling)) == 2,
                  "the payloads taken here");
    if (InBuffer(f, 4)) {
        const uint8_t *p = BufferedBytes(f);
        const uint32_t body = h.length - kChunkHeaderSize;
        uint32_t taken = 0;
        if (c->role == ChunkRole::Rotation && body == 4) {
            StoreRotation(params, LoadU32(p));
            taken = 4;
        } else if (c->role == ChunkRole::Tiling && body == 2) {
            params->tiling = LoadU16(p);
            taken = 2;
        }
        if (taken != 0) {
            PassBuffered(f, taken);
            return 1;
        }
    }
    if (c->role == ChunkRole::String) {
        if (TakeWholeString(f, *c, h, params->fileName))
            return 1;
        readerScratch.stringLimit = c->stringLimit;
    }
    return HandleChunk(f, *c, h.length - kChunkHeaderSize, MapTarget(params, *c));
}

int SxpData(FILE *f, int slot, uint32_t count, int isMask)
{
    if (count == 0)
        return 1;
    MapSlot *s = nullptr;
    READ_CHECK(GetSlot(slot, &s));
    SxpBlock *&target = isMask ? s->mask.sxpData : s->map.sxpData;
    ReleaseBlock(target);
    target = nullptr;

    // The body must be in the file (and countable in the block's int32)
    // before anything is allocated for it. A small body is simply read
    // first, which shows that it is there; a larger one is measured against
    // the end of the stream, which costs two seeks and a refill of the
    // stream's buffer.
    READ_CHECK(count <= static_cast<uint32_t>(INT32_MAX) - sizeof(SxpBlock));
    if (InBuffer(f, count)) {
        // A body in the stream's buffer is there, and goes from the buffer
        // straight into its block.
        auto *block = static_cast<SxpBlock *>(AllocateBlock(sizeof(SxpBlock) + count));
        READ_CHECK(block);
        block->count = static_cast<int32_t>(count);
        std::memcpy(block->Data(), BufferedBytes(f), count);
        PassBuffered(f, count);
        target = block;
        return 1;
    }
    uint8_t smallBody[kSmallSxpBody];
    const bool small = count <= sizeof smallBody;
    if (small)
        READ_CHECK(ReadBytes(f, smallBody, count));
    else
        READ_CHECK(StreamHolds(f, count));
    auto *block = static_cast<SxpBlock *>(AllocateBlock(sizeof(SxpBlock) + count));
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

int ReadMapSubChunk(FILE *f, uint16_t id, MapParams *params)
{
    StreamLockGuard lock(f);
    const ChunkInfo *c = FindChunkIn(id, CP_MASK); // the map parameters
    if (!c) {
        ChunkHeader h{};
        READ_CHECK(ReadChunkHeader(f, &h));
        return SkipChunkBody(f, h);
    }
    READ_CHECK(params);
    if (c->role == ChunkRole::String)
        readerScratch.stringLimit = c->stringLimit;
    return ParseChunkAt(f, MapTarget(params, *c), CP_MASK);
}

int ReadSxpData(FILE *f, int slot, uint32_t count, int isMask)
{
    StreamLockGuard lock(f);
    return SxpData(f, slot, count, isMask);
}
