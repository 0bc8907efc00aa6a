/*
 * Counts the chunks of a library tree by decoding six-byte headers, either over a buffer or
 * through a stream. Both walks recurse into the bodies that the reader's table marks as children
 * and step over the rest. Each level is bounded by its parent's body length, and a count of 0 is
 * the failure answer, passed straight up through every level.
 */
#include "floor_walk.h"

#include <array>

#include "reader/chunk_ids.h"

namespace bench {

namespace {

// The identifiers whose body is sub-chunks, from the reader's table.
const std::array<bool, 65536> &Containers()
{
    // Built once, on the first call. Identifiers that the reader's table does not list stay false,
    // so their bodies are stepped over as leaves.
    static const std::array<bool, 65536> table = [] {
        std::array<bool, 65536> t{};
        for (const ChunkInfo &c : kChunkTable)
            t[c.id] = c.payload == ChunkPayload::Children;
        return t;
    }();
    return table;
}

// Little-endian, and the length includes the header itself: bytes 10 00 00 00 (hex) give 16, a
// header and a body of 10 bytes.
inline uint32_t Length(const uint8_t *h)
{
    return static_cast<uint32_t>(h[2]) | (static_cast<uint32_t>(h[3]) << 8) |
           (static_cast<uint32_t>(h[4]) << 16) | (static_cast<uint32_t>(h[5]) << 24);
}

size_t Walk(const uint8_t *p, size_t n, const std::array<bool, 65536> &containers)
{
    size_t chunks = 0;
    size_t at = 0;
    while (at < n) {
        if (n - at < 6)
            return 0;
        const uint8_t *h = p + at;
        const uint16_t id = static_cast<uint16_t>(h[0] | (h[1] << 8));
        const uint32_t length = Length(h);
        // A length under 6 could stop the walk advancing (0 would loop forever); one past the
        // remaining bytes would leave the parent.
        if (length < 6 || length > n - at)
            return 0;
        ++chunks;
        // An empty container is not descended into: the inner walk would answer 0, which means
        // failure here.
        if (containers[id] && length > 6) {
            const size_t inner = Walk(h + 6, length - 6, containers);
            if (inner == 0)
                return 0;
            chunks += inner;
        }
        at += length;
    }
    return chunks;
}

bool ReadOver(FILE *f, uint32_t n)
{
    uint8_t scratch[256];
    while (n > 0) {
        const size_t step = n < sizeof scratch ? n : sizeof scratch;
        if (std::fread(scratch, 1, step, f) != step)
            return false;
        n -= static_cast<uint32_t>(step);
    }
    return true;
}

// `body` is what remains unread of the parent, so each branch has to leave the stream at the end
// of the chunk before the length is subtracted.
size_t StreamWalk(FILE *f, uint32_t body, StepOver how, const std::array<bool, 65536> &containers)
{
    size_t chunks = 0;
    while (body > 0) {
        uint8_t h[6];
        if (std::fread(h, 1, 6, f) != 6)
            return 0;
        const uint16_t id = static_cast<uint16_t>(h[0] | (h[1] << 8));
        const uint32_t length = Length(h);
        if (length < 6 || length > body)
            return 0;
        ++chunks;
        if (containers[id]) {
            if (length > 6) {
                const size_t inner = StreamWalk(f, length - 6, how, containers);
                if (inner == 0)
                    return 0;
                chunks += inner;
            }
        } else if (how == StepOver::Seek ? std::fseek(f, static_cast<long>(length - 6), SEEK_CUR) != 0
                                          : !ReadOver(f, length - 6)) {
            return 0;
        }
        body -= length;
    }
    return chunks;
}

} // namespace

size_t WalkFromMemory(const uint8_t *p, size_t n) { return Walk(p, n, Containers()); }

size_t WalkThroughStream(FILE *f, StepOver how)
{
    uint8_t h[6];
    if (std::fread(h, 1, 6, f) != 6)
        return 0;
    const uint32_t length = Length(h);
    if (length < 6)
        return 0;
    if (length == 6) // the top chunk alone
        return 1;
    const size_t inner = StreamWalk(f, length - 6, how, Containers()); // 0: it failed
    return inner == 0 ? 0 : 1 + inner;
}

} // namespace bench
