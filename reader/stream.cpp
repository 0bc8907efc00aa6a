// The stream primitives: chunk headers, skipping, peeking, strings.
#include <algorithm>

#include "reader/stream.h"

namespace reader_internal {

#if defined(__GNUC__)
__attribute__((noinline))
#endif
int ReadFailed()
{
    return 0;
}

namespace {

// A seek of this read that the stream refused, and that left it at its end.
bool heldAtEnd = false;

} // namespace

void StartRead() { heldAtEnd = false; }

int SeekForward(FILE *f, uint32_t n, long maxStep)
{
    while (n > 0) {
        const long step = n > static_cast<unsigned long>(maxStep) ? maxStep : static_cast<long>(n);
        if (std::fseek(f, step, SEEK_CUR) != 0) {
            READ_CHECK(std::fseek(f, 0, SEEK_END) == 0);
            heldAtEnd = true;
            return 1;
        }
        n -= static_cast<uint32_t>(step);
    }
    return 1;
}

int StreamHolds(FILE *f, uint32_t n)
{
    const long at = std::ftell(f);
    READ_CHECK(at >= 0);
    READ_CHECK(std::fseek(f, 0, SEEK_END) == 0);
    const long end = std::ftell(f);
    READ_CHECK(std::fseek(f, at, SEEK_SET) == 0);
    READ_CHECK(end >= at && static_cast<unsigned long>(end - at) >= n);
    return 1;
}

int EndsInStream(FILE *f)
{
    READ_CHECK(!heldAtEnd);
    const long at = std::ftell(f);
    if (at < 0)
        return 1; // no position: a stream that cannot seek, so never sought past its end
    READ_CHECK(std::fseek(f, 0, SEEK_END) == 0);
    const long end = std::ftell(f);
    READ_CHECK(std::fseek(f, at, SEEK_SET) == 0);
    READ_CHECK(end >= at);
    return 1;
}

int SkipChunkBody(FILE *f, const ChunkHeader &h)
{
    const uint32_t body = h.length - kChunkHeaderSize;
    // A body inside the stream's buffer is passed over there: a seek would
    // cost the C library a system call even inside its buffer.
    if (InBuffer(f, body)) {
        PassBuffered(f, body);
        return 1;
    }
    READ_CHECK(SeekForward(f, body));
    return 1;
}

// A string ends at its NUL, and nothing after the NUL may be taken from the
// stream: one whose NUL is in the stream's buffer is copied out at once,
// any other is read one byte at a time.
int ReadString(char *__restrict buffer, FILE *f, int limit, uint32_t *taken)
{
    const size_t window = limit > 0 ? std::min(BufferedCount(f), static_cast<size_t>(limit)) : 0;
    if (window != 0) {
        const uint8_t *p = BufferedBytes(f);
        if (const void *nul = std::memchr(p, 0, window)) {
            const size_t n = static_cast<size_t>(static_cast<const uint8_t *>(nul) - p) + 1;
            std::memcpy(buffer, p, n);
            PassBuffered(f, n);
            *taken = static_cast<uint32_t>(n);
            return 1;
        }
    }
    for (int i = 0; i < limit; ++i) {
        const int byte = StreamGetByte(f);
        READ_CHECK(byte != EOF);
        buffer[i] = static_cast<char>(byte);
        if (byte == 0) {
            *taken = static_cast<uint32_t>(i) + 1;
            return 1;
        }
    }
    return ReadFailed();
}

} // namespace reader_internal

using namespace reader_internal;

int SkipChunk(FILE *f)
{
    StreamLockGuard lock(f);
    ChunkHeader h{};
    READ_CHECK(ReadChunkHeader(f, &h));
    return SkipChunkBody(f, h);
}

int PeekChunkHeader(FILE *f, ChunkHeader *h)
{
    StreamLockGuard lock(f);
    const long at = std::ftell(f);
    READ_CHECK(at >= 0);
    READ_CHECK(ReadChunkHeader(f, h));
    READ_CHECK(std::fseek(f, at, SEEK_SET) == 0);
    return 1;
}

int ReadCString(char *buffer, FILE *f, int limit)
{
    StreamLockGuard lock(f);
    uint32_t taken;
    return ReadString(buffer, f, limit, &taken);
}
