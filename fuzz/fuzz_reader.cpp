// The reader alone: ParseChunk over arbitrary bytes, with an entry builder
// that reads every field of every complete record. Each input is read three
// times: through a buffered stream, through an unbuffered one, where none of
// the reader's takes from the stream's buffer can happen, and through one
// that cannot seek (as a pipe): all three reads must build the same
// records, answer the same and leave the same state behind.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "harness.h"
#include "reader/reader.h"

namespace {

size_t inputSize = 0;
uint64_t sink = 0;

void Fold(const void *p, size_t n)
{
    const auto *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; ++i)
        sink = sink * 131 + b[i];
}

bool Terminated(const char *s, size_t capacity) { return std::memchr(s, 0, capacity) != nullptr; }

void CheckParams(const MapParams &p, bool reflectionMap)
{
    FUZZ_CHECK(p.isReflection == (reflectionMap ? 1 : 0));
    FUZZ_CHECK(Terminated(p.fileName, sizeof p.fileName));
    Fold(&p, sizeof p);
    if (reflectionMap || !p.sxpData)
        return;
    // A block holds bytes of the file: never more than the file has.
    FUZZ_CHECK(p.sxpData->count > 0 && static_cast<size_t>(p.sxpData->count) <= inputSize);
    Fold(p.sxpData->Data(), static_cast<size_t>(p.sxpData->count));
}

// A digest of what the reader gives its caller, without the addresses of
// its blocks: the records built, in order, then what a read leaves behind.
uint64_t digest = 0;

void Digest(const void *p, size_t n)
{
    const auto *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; ++i)
        digest = (digest ^ b[i]) * 1099511628211u;
}

void DigestParams(const MapParams &p)
{
    Digest(&p, offsetof(MapParams, sxpData));
    Digest(&p.cubicSize, sizeof p - offsetof(MapParams, cubicSize));
    const int32_t count = p.sxpData ? p.sxpData->count : -1;
    Digest(&count, sizeof count);
    if (p.sxpData && !p.isReflection)
        Digest(p.sxpData->Data(), static_cast<size_t>(p.sxpData->count));
}

void DigestRecord(const MaterialRecord &r)
{
    Digest(&r, offsetof(MaterialRecord, maps));
    for (const MapSlot *slot : r.maps) {
        const uint8_t present = slot ? 1 : 0;
        Digest(&present, 1);
        if (!slot)
            continue;
        Digest(&slot->enabled, sizeof slot->enabled);
        Digest(&slot->amount, sizeof slot->amount);
        DigestParams(slot->map);
        DigestParams(slot->mask);
    }
}

// What a complete record always is, whatever the file said.
int TouchEntry(const MaterialRecord *r)
{
    FUZZ_CHECK(Terminated(r->name, sizeof r->name));
    FUZZ_CHECK(r->shading != 0);                 // wire frame is rewritten
    FUZZ_CHECK(!(r->flags & MF_DECAL));          // consumed by the decal pass
    FUZZ_CHECK(r->shinStrength != 255);          // replaced when missing
    FUZZ_CHECK(r->falloff >= 0 || r->falloff == INT16_MIN); // 16-bit negation
    Fold(r, sizeof *r);
    DigestRecord(*r);
    for (int s = 0; s < kSlotCount; ++s) {
        const MapSlot *slot = r->maps[s];
        if (!slot)
            continue;
        FUZZ_CHECK(slot->enabled == 0 || slot->enabled == 1);
        Fold(&slot->enabled, sizeof slot->enabled);
        Fold(&slot->amount, sizeof slot->amount);
        CheckParams(slot->map, s == kReflectionSlot);
        CheckParams(slot->mask, false);
    }
    return 1;
}

// One read of the input, through a stream with the C library's buffer,
// with none, or one that cannot seek; answers the read's result and its
// digest.
struct Read {
    int result;
    uint64_t digest;
};

enum class Stream { Buffered, Unbuffered, Unseekable };

Read ReadInput(const uint8_t *data, size_t size, Stream stream)
{
    digest = 14695981039346656037u;
    FILE *f = stream == Stream::Unseekable ? fuzz::OpenBytesUnseekable(data, size) : fuzz::OpenBytes(data, size);
    FUZZ_CHECK(f);
    if (stream == Stream::Unbuffered)
        FUZZ_CHECK(std::setvbuf(f, nullptr, _IONBF, 0) == 0);
    ResetReaderPeak();
    const int result = ParseChunk(f, nullptr);
    std::fclose(f);
    FUZZ_CHECK(result == 0 || result == 1);
    // A whole read leaves nothing held; a failed one until it is released.
    if (result == 1)
        FUZZ_CHECK(ReaderMemoryUse().blocks == 0);
    // One entry's slots and blocks at a time, the blocks holding bytes of
    // the file; from a stream that cannot tell its end, a block growing
    // toward a length the stream does not hold is at most twice what it
    // held, and three times while it moves.
    const size_t blockBytes = stream == Stream::Unseekable ? 3 * size : size;
    const size_t bound = kSlotCount * sizeof(MapSlot) + (2 * kSlotCount - 1) * sizeof(SxpBlock) + blockBytes;
    FUZZ_CHECK(ReaderMemoryUse().peakBytes <= bound);
    // What the read leaves: the record (a failed read's, part read) and the
    // registers its leaves kept.
    Digest(&result, sizeof result);
    DigestRecord(materialRecord);
    Digest(&readerScratch.lastPercent, sizeof readerScratch.lastPercent);
    Digest(&readerScratch.lastColor, sizeof readerScratch.lastColor);
    Digest(&readerScratch.lastLinearColor, sizeof readerScratch.lastLinearColor);
    Digest(&readerScratch.stringLimit, sizeof readerScratch.stringLimit);
    ReleaseReaderState();
    FUZZ_CHECK(ReaderMemoryUse().blocks == 0 && ReaderMemoryUse().bytes == 0);
    return Read{result, digest};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    inputSize = size;
    SetEntryBuilder(TouchEntry);
    // Both reads start from the same registers.
    const ReaderScratch start = readerScratch;
    const Read buffered = ReadInput(data, size, Stream::Buffered);
    for (const Stream other : {Stream::Unbuffered, Stream::Unseekable}) {
        readerScratch = start;
        const Read read = ReadInput(data, size, other);
        FUZZ_CHECK(read.result == buffered.result);
        FUZZ_CHECK(read.digest == buffered.digest);
    }
    return 0;
}
