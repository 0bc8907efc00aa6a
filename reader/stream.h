// The reader's own helpers, shared by its source files (and its tests):
// the one failure path, byte decoding, the chunk frame and the child walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "chunk_ids.h"
#include "reader.h"
#include "values.h"

// A function kept out of its callers, for the registers it saves or the
// code it would bring into a hot loop.
#if defined(__GNUC__)
#define READER_NOINLINE __attribute__((noinline))
#else
#define READER_NOINLINE
#endif

namespace reader_internal {

// Every failure of a read passes through here (one place for a
// breakpoint); it answers 0.
int ReadFailed();

} // namespace reader_internal

// The one check of the reader: when the condition does not hold, the
// function returns 0 through ReadFailed, and with it every caller.
#define READ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            return ::reader_internal::ReadFailed();                                                \
    } while (0)

namespace reader_internal {

// The byte decoding and value conversions (values.h).
using namespace chunk_values;

// The stream calls of a read. A read has its stream to itself, from the
// open to the close. Where the C library has calls that leave the stream's
// lock alone (glibc), a read takes the lock once, at its entry point, and
// uses those; elsewhere the ordinary calls, which lock on every call.
#if defined(__GLIBC__)
inline void LockStream(FILE *f) { flockfile(f); }
inline void UnlockStream(FILE *f) { funlockfile(f); }
inline size_t StreamRead(void *buffer, size_t n, FILE *f) { return fread_unlocked(buffer, 1, n, f); }
inline int StreamGetByte(FILE *f) { return getc_unlocked(f); }
// Reads of up to this many bytes take them one by one: getc_unlocked is a
// load from the stream's buffer, an fread call goes through several layers
// of the library for each of the many 2- to 12-byte reads of a file.
constexpr size_t kBytewiseReadLimit = 12;
#else
inline void LockStream(FILE *) {}
inline void UnlockStream(FILE *) {}
inline size_t StreamRead(void *buffer, size_t n, FILE *f) { return std::fread(buffer, 1, n, f); }
inline int StreamGetByte(FILE *f) { return std::getc(f); }
// Here every getc locks the stream, as fread does once per call.
constexpr size_t kBytewiseReadLimit = 0;
#endif

// The bytes of the stream's buffer that have not been read yet: where the
// stream holds enough of them, a read copies them out and moves the
// stream's position past them, as getc_unlocked does one byte at a time
// (glibc's FILE lays them open for its own getc_unlocked). Elsewhere none
// are seen and every read goes through the calls above.
#if defined(__GLIBC__)
inline size_t BufferedCount(FILE *f) { return static_cast<size_t>(f->_IO_read_end - f->_IO_read_ptr); }
inline const uint8_t *BufferedBytes(FILE *f) { return reinterpret_cast<const uint8_t *>(f->_IO_read_ptr); }
inline void PassBuffered(FILE *f, size_t n) { f->_IO_read_ptr += n; }
#else
inline size_t BufferedCount(FILE *) { return 0; }
inline const uint8_t *BufferedBytes(FILE *) { return nullptr; }
inline void PassBuffered(FILE *, size_t) {}
#endif

// Whether the next n bytes (n > 0) are in the stream's buffer: then a read
// copies them from BufferedBytes and passes them with PassBuffered.
inline bool InBuffer(FILE *f, size_t n) { return n != 0 && BufferedCount(f) >= n; }

// Holds the stream's lock for the life of a read (see LockStream). Every
// entry point of the reader that reads takes one; the functions below take
// none and expect it held.
class StreamLockGuard {
public:
    explicit StreamLockGuard(FILE *f) : f_(f) { LockStream(f_); }
    ~StreamLockGuard() { UnlockStream(f_); }
    StreamLockGuard(const StreamLockGuard &) = delete;
    StreamLockGuard &operator=(const StreamLockGuard &) = delete;

private:
    FILE *f_;
};

// Stores the k (1 to 4) low bytes of `word` at p, the lowest first: four
// in one store, two or three as a pair and a byte.
inline void StoreLowBytes(uint8_t *p, uint32_t word, size_t k)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (k == 4) {
        std::memcpy(p, &word, 4);
        return;
    }
    if (k >= 2) {
        const uint16_t pair = static_cast<uint16_t>(word);
        std::memcpy(p, &pair, 2);
        p += 2;
        word >>= 16;
        k -= 2;
    }
    if (k == 1)
        *p = static_cast<uint8_t>(word);
#else
    for (size_t i = 0; i < k; ++i)
        p[i] = static_cast<uint8_t>(word >> (8 * i));
#endif
}

// Reads exactly n bytes (none for n = 0). Either way the stream gives up
// the same bytes: all n, or, where it holds fewer, all it holds. Bytes read
// one by one are gathered four at a time and stored together, so that the
// 16- and 32-bit loads that decode a payload each find one store under
// them (a load over several narrow stores waits for all of them).
inline int ReadBytes(FILE *f, uint8_t *buffer, size_t n)
{
    if (InBuffer(f, n)) {
        std::memcpy(buffer, BufferedBytes(f), n);
        PassBuffered(f, n);
        return 1;
    }
    if (n <= kBytewiseReadLimit) {
        for (size_t at = 0; at < n; at += 4) {
            const size_t k = n - at < 4 ? n - at : 4;
            uint32_t word = 0;
            for (size_t i = 0; i < k; ++i) {
                const int byte = StreamGetByte(f);
                READ_CHECK(byte != EOF);
                word |= static_cast<uint32_t>(byte) << (8 * i);
            }
            StoreLowBytes(buffer + at, word, k);
        }
        return 1;
    }
    READ_CHECK(StreamRead(buffer, n, f) == n);
    return 1;
}

// The N bytes of a fixed payload at p as little-endian 32-bit words:
// word[i] holds bytes 4i to 4i + 3, zero above the payload's end. No byte
// past the payload is read (it may be the last one the buffer holds).
template <uint32_t N>
inline void PayloadWordsFrom(const uint8_t *p, uint32_t *word)
{
    for (uint32_t at = 0; at < N; at += 4) {
        uint32_t w = 0;
        for (uint32_t i = 0; i < 4 && at + i < N; ++i)
            w |= static_cast<uint32_t>(p[at + i]) << (8 * i);
        word[at / 4] = w;
    }
}

// Reads a fixed payload of N bytes (1 to 12) as little-endian 32-bit
// words: word[i] holds bytes 4i to 4i + 3, zero above the payload's end.
// The stream gives up the same bytes as ReadBytes(f, buffer, N). Read one
// by one, the bytes stay in registers on their way to the record.
template <uint32_t N>
inline int ReadPayloadWords(FILE *f, uint32_t *word)
{
    static_assert(N >= 1 && N <= 12, "a fixed payload has 1 to 12 bytes");
    if (InBuffer(f, N)) {
        PayloadWordsFrom<N>(BufferedBytes(f), word);
        PassBuffered(f, N);
        return 1;
    }
    if constexpr (kBytewiseReadLimit >= N) {
        for (uint32_t at = 0; at < N; at += 4) {
            uint32_t w = 0;
            for (uint32_t i = 0; i < 4 && at + i < N; ++i) {
                const int byte = StreamGetByte(f);
                READ_CHECK(byte != EOF);
                w |= static_cast<uint32_t>(byte) << (8 * i);
            }
            word[at / 4] = w;
        }
    } else {
        uint8_t raw[(N + 3) / 4 * 4] = {};
        READ_CHECK(StreamRead(raw, N, f) == N);
        for (uint32_t i = 0; i < (N + 3) / 4; ++i)
            word[i] = LoadU32(raw + 4 * i);
    }
    return 1;
}

// ReadCString without the lock; `taken` is the length of the string with
// its NUL, the bytes it took from the stream.
int ReadString(char *buffer, FILE *f, int limit, uint32_t *taken);
// ReadMapChannel, ReadMaskChannel and ReadSxpData without the lock.
int MapChannel(FILE *f, int slot, uint32_t count);
int MaskChannel(FILE *f, int slot, uint32_t count);
int SxpData(FILE *f, int slot, uint32_t count, int isMask);

// Reads a 6-byte header. A length below 6 cannot hold its own header: such
// a chunk is rejected, so that no walk ever stands still or goes backwards.
inline int ReadChunkHeader(FILE *f, ChunkHeader *h)
{
    if (InBuffer(f, kChunkHeaderSize)) {
        const uint8_t *p = BufferedBytes(f);
        h->id = LoadU16(p);
        h->length = LoadU32(p + 2);
        PassBuffered(f, kChunkHeaderSize);
    } else if (kBytewiseReadLimit >= kChunkHeaderSize) {
        uint64_t v = 0;
        for (uint32_t i = 0; i < kChunkHeaderSize; ++i) {
            const int byte = StreamGetByte(f);
            READ_CHECK(byte != EOF);
            v |= static_cast<uint64_t>(byte) << (8 * i);
        }
        h->id = static_cast<uint16_t>(v);
        h->length = static_cast<uint32_t>(v >> 16);
    } else {
        uint8_t raw[kChunkHeaderSize];
        READ_CHECK(ReadBytes(f, raw, sizeof raw));
        h->id = LoadU16(raw);
        h->length = LoadU32(raw + 2);
    }
    READ_CHECK(h->length >= kChunkHeaderSize);
    return 1;
}

// Moves the stream n bytes forward. A body that runs past the end of the
// stream leaves it at its end instead, where the next read fails, and the
// read remembers it (EndsInStream): the stream is never beyond its end, so
// its position is always one a `long` holds, also where it has 32 bits. A
// stream that cannot seek (a pipe), or whose end lies before its position
// (a file whose size says less than it gives), is read forward: the stream
// never goes back. Answers 0 only when a seekable stream could not be
// moved.
int SeekForward(FILE *f, uint32_t n);

// Whether the stream still holds at least n bytes after its position, the
// stream left where it was; a stream that cannot seek (a pipe) or whose end
// lies before its position cannot tell. No also when the stream could not
// be put back.
enum class Holds { Yes, No, CannotTell };
Holds StreamHolds(FILE *f, uint32_t n);

// A read of a file starts with StartRead and, when its walk succeeded,
// ends with EndsInStream: 0 when a body it passed over ran past the end of
// the stream, so that a file cut inside the last chunk passed over fails as
// one cut anywhere else does, where the next read fails.
void StartRead();
int EndsInStream();

// The frame of every chunk: reads the header at the current position and
// handles the chunk when it is recognised in `place` (ChunkPlace bits).
// A chunk without a handler there answers 1 at once, the stream just after
// its header. `destination` is the place the chunk's value goes to, for
// the handlers that take one.
int ParseChunkAt(FILE *f, void *destination, uint8_t place);
// The same frame for a chunk whose header `h` has just been read: the
// stream is at the start of its body.
int ParseChunkBody(FILE *f, const ChunkHeader &h, void *destination, uint8_t place);
// What SkipChunk does once the header `h` has been read: steps over the
// body.
int SkipChunkBody(FILE *f, const ChunkHeader &h);
// ParseChunkBody once the chunk's row `c` has been found: handles the
// chunk, whose body of `remaining` bytes is next in the stream.
int HandleChunk(FILE *f, const ChunkInfo &c, uint32_t remaining, void *destination);
// What ReadMapSubChunk does once the header `h` has been read; `c` is the
// row of h.id when the map parameters include it, else null.
int ReadMapParameter(FILE *f, const ChunkHeader &h, const ChunkInfo *c, MapParams *params);

// Walks the sub-chunks of a body of `remaining` bytes: takes each child's
// header, hands it to visit (which reads or skips the rest of the child and
// answers 1 or 0) and subtracts the child's length field, until the count
// is exactly 0. A count that passes zero without meeting it goes on
// walking beyond the parent until a read fails.
//
// The header is read once. A peek followed by a read of the child from its
// header would read the same six bytes twice and seek back in between; the
// stream ends up in the same place with the same header, and a header that
// cannot be read fails the walk either way, but a seek costs the C
// library a system call even inside its buffer. So the visitors are handed
// the header with the stream just after it, and go on from there.
template <typename Visit>
int WalkChildren(FILE *f, uint32_t remaining, Visit visit)
{
    while (remaining != 0) {
        ChunkHeader child;
        READ_CHECK(ReadChunkHeader(f, &child));
        READ_CHECK(visit(child));
        remaining -= child.length;
    }
    return 1;
}

// The walk of a parent in `place` whose children are most often the one
// leaf `Id`. Such a child, when it is the whole chunk (its fixed payload
// and nothing after it) and lies in the stream's buffer, is taken there:
// its payload words go to `leaf` as its handler would store them, without
// a look-up of its row or a call of its handler. Every other child goes to
// `visit` as in WalkChildren.
template <uint16_t Id, uint8_t place>
struct BufferedLeaf {
    static constexpr const ChunkInfo *row = FindChunk(Id);
    // (An identifier without a row does not compile here at all.)
    static_assert((row->where & place) != 0, "the leaf is handled in the parent's place");
    static constexpr uint32_t size = ChunkPayloadSize(row->payload);
    static_assert(size > 0 && size <= 12, "the leaf has a fixed payload");
    static constexpr uint32_t length = kChunkHeaderSize + size;

    // When the stream's next bytes are the whole leaf, in its buffer: its
    // payload words (as ReadPayloadWords gives them) go to `leaf`, the
    // stream passes the leaf, its length comes off `remaining`, and the
    // answer is true. Else nothing is read.
    template <typename Leaf>
    static bool Take(FILE *f, uint32_t &remaining, Leaf leaf)
    {
        if (!InBuffer(f, length))
            return false;
        const uint8_t *p = BufferedBytes(f);
        if (LoadU16(p) != Id || LoadU32(p + 2) != length)
            return false;
        uint32_t word[(size + 3) / 4 + 1] = {};
        PayloadWordsFrom<size>(p + kChunkHeaderSize, word);
        PassBuffered(f, length);
        remaining -= length;
        leaf(static_cast<const uint32_t *>(word));
        return true;
    }
};

// WalkChildren, with each child offered first to `take`: it takes a child
// it knows whole from the stream's buffer, before its header is read
// (answering true, the child's length taken off the count it is handed),
// or leaves the stream as it is (false). The children it leaves go to
// `visit`.
template <typename Take, typename Visit>
int WalkChildrenTaking(FILE *f, uint32_t remaining, Take take, Visit visit)
{
    while (remaining != 0) {
        if (take(remaining))
            continue;
        ChunkHeader child;
        READ_CHECK(ReadChunkHeader(f, &child));
        READ_CHECK(visit(child));
        remaining -= child.length;
    }
    return 1;
}

template <uint16_t Id, uint8_t place, typename Leaf, typename Visit>
int WalkChildrenTakingLeaf(FILE *f, uint32_t remaining, Leaf leaf, Visit visit)
{
    auto take = [&](uint32_t &left) { return BufferedLeaf<Id, place>::Take(f, left, leaf); };
    return WalkChildrenTaking(f, remaining, take, visit);
}

// A parent whose header `parent` has just been read and whose body is
// the one leaf `Id`, whole and in the stream's buffer: the leaf goes to
// `leaf` as in WalkChildrenTakingLeaf and the stream passes the body;
// true then. Else nothing is read.
template <uint16_t Id, uint8_t place, typename Leaf>
bool TakeSoleLeaf(FILE *f, const ChunkHeader &parent, Leaf leaf)
{
    using L = BufferedLeaf<Id, place>;
    uint32_t body = L::length;
    return parent.length == kChunkHeaderSize + L::length && L::Take(f, body, leaf);
}

// Copies n bytes, at most N (32 or fewer), as two copies of a fixed size
// that overlap in the middle: a copy of a size the compiler does not know
// is a string instruction, whose start-up outweighs a name's few bytes.
// (The stand-in host has its own, host/src/few_bytes.h: the reader builds
// against the host's public headers only.)
template <size_t N>
inline void CopyFewBytes(uint8_t *__restrict d, const uint8_t *__restrict s, size_t n)
{
    static_assert(N <= 32, "a few bytes");
    auto pair = [&](auto width) {
        constexpr size_t w = decltype(width)::value;
        uint8_t head[w], tail[w];
        std::memcpy(head, s, w);
        std::memcpy(tail, s + n - w, w);
        std::memcpy(d, head, w);
        std::memcpy(d + n - w, tail, w);
    };
    if constexpr (N >= 16) {
        if (n >= 16)
            return pair(std::integral_constant<size_t, 16>());
    }
    if constexpr (N >= 8) {
        if (n >= 8)
            return pair(std::integral_constant<size_t, 8>());
    }
    if constexpr (N >= 4) {
        if (n >= 4)
            return pair(std::integral_constant<size_t, 4>());
    }
    for (size_t i = 0; i < n; ++i)
        d[i] = s[i];
}

// Whether the n bytes at p (n >= 1) are a text and its NUL: the last byte
// 0, none before it. Up to 17 bytes (a name) are looked at a word or two at
// a time, with no call; no byte outside the n is read.
inline bool NulOnlyAtEnd(const uint8_t *p, size_t n)
{
    if (p[n - 1] != 0)
        return false;
    const size_t m = n - 1; // the text, which has no NUL
    auto hasZero = [](uint64_t x) {
        return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
    };
    if (m > 16)
        return std::memchr(p, 0, m) == nullptr;
    if (m >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + m - 8, 8);
        return !hasZero(head) && !hasZero(tail);
    }
    if (m >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + m - 4, 4);
        // Each word's bytes in the low half, ones in the high half.
        return !hasZero(head | 0xFFFFFFFF00000000ull) && !hasZero(tail | 0xFFFFFFFF00000000ull);
    }
    for (size_t i = 0; i < m; ++i)
        if (p[i] == 0)
            return false;
    return true;
}

// A string chunk (a row `c` of role String) whose header `h` has just been
// read and whose body is its text with the NUL as the last byte, in the
// stream's buffer and no longer than `destination`: copied there and the
// body passed, as its handler reads it (the stream's last string limit set
// alike); true then. Else nothing is read. A longer body, or a NUL before
// the last byte, leaves sub-chunks after the text for the handler's walk.
template <size_t N>
inline bool TakeWholeString(FILE *f, const ChunkInfo &c, const ChunkHeader &h, char (&destination)[N])
{
    const uint32_t body = h.length - kChunkHeaderSize;
    if (body == 0 || body > c.stringLimit || body > N || !InBuffer(f, body))
        return false;
    const uint8_t *p = BufferedBytes(f);
    if (!NulOnlyAtEnd(p, body))
        return false;
    readerScratch.stringLimit = c.stringLimit;
    CopyFewBytes<N>(reinterpret_cast<uint8_t *>(destination), p, body);
    PassBuffered(f, body);
    return true;
}

// What follows a payload in a body: complete sub-chunks, skipped unread.
inline int PassOver(FILE *f, uint32_t remaining)
{
    if (remaining == 0) // nearly always: nothing follows the payload
        return 1;
    return WalkChildren(f, remaining, [f](const ChunkHeader &child) { return SkipChunkBody(f, child); });
}

// The map float that a row of role MapFloat or OldBlur names.
constexpr float MapParams::*kMapFloats[] = {
    &MapParams::blur, &MapParams::uScale, &MapParams::vScale, &MapParams::uOffset, &MapParams::vOffset};
static_assert(sizeof kMapFloats / sizeof kMapFloats[0] == FD_TINT1 - FD_BLUR, "map floats");
inline float &MapFloatField(MapParams *p, const ChunkInfo &c) { return p->*kMapFloats[c.value - FD_BLUR]; }

// A rotation's angle (the bits of its float, in degrees) stored as its
// sine and cosine.
void StoreRotation(MapParams *params, uint32_t angleBits);

// The end-of-entry fix-ups, in order: wire-frame shading, negative falloff,
// the decal pass, the missing shininess strength.
void ApplyEntryFixUps(MaterialRecord *record);

// The heap blocks of the reader (map slots and SXP data), counted.
void *AllocateBlock(size_t size);
void ReleaseBlock(void *block);
// The block at a new size, its bytes kept up to the smaller size; null,
// the block released, when memory is exhausted.
void *ResizeBlock(void *block, size_t size);
// An SXP data block: AllocateBlock and ReleaseBlock, but with a small
// released block kept for the next one the read takes.
void *AllocateSxpBlock(size_t size);
void ReleaseSxpBlock(void *block);
// Hands the released map slots and SXP block the reader keeps for its next
// entries back to the general allocator (at the end of every read).
void ReleaseSpareSlots();

} // namespace reader_internal
