// The stream primitives: chunk headers, skipping, peeking, strings.
#include <algorithm>

#include "reader/stream.h"

namespace reader_internal {

READER_NOINLINE int ReadFailed()
{
    return 0;
}

namespace {

// A body of the present read that ran past the end of the stream.
bool passedTheEnd = false;

constexpr long kCannotTell = -1; // the stream where it was
constexpr long kLost = -2;       // the stream neither at its end nor where it was

// The bytes from the stream's position `*at` to its end, the stream left
// at its end. kCannotTell, the stream where it was, when it cannot tell its
// position or be moved (a pipe), or when its end lies before its position:
// a file whose size says less than it gives (a file of /proc says 0), which
// the stream must not be moved back into.
long BytesToTheEnd(FILE *f, long *at)
{
    *at = std::ftell(f);
    if (*at < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return kCannotTell;
    const long end = std::ftell(f);
    if (end >= *at)
        return end - *at;
    return std::fseek(f, *at, SEEK_SET) == 0 ? kCannotTell : kLost;
}

// A stream that cannot seek is moved forward by reading: n bytes read and
// dropped, or, where it holds fewer, all it holds, which is remembered as
// a seek past the end is.
int ReadForward(FILE *f, uint32_t n)
{
    uint8_t scratch[4096];
    while (n > 0) {
        const size_t step = std::min<size_t>(n, sizeof scratch);
        if (StreamRead(scratch, step, f) != step) {
            passedTheEnd = true;
            return 1;
        }
        n -= static_cast<uint32_t>(step);
    }
    return 1;
}

} // namespace

void StartRead() { passedTheEnd = false; }

int SeekForward(FILE *f, uint32_t n)
{
    long at;
    const long left = BytesToTheEnd(f, &at);
    if (left == kCannotTell)
        return ReadForward(f, n);
    READ_CHECK(left != kLost);
    if (static_cast<unsigned long>(left) < n) {
        passedTheEnd = true;
        return 1; // at the end, where the next read fails
    }
    READ_CHECK(std::fseek(f, at + static_cast<long>(n), SEEK_SET) == 0);
    return 1;
}

Holds StreamHolds(FILE *f, uint32_t n)
{
    long at;
    const long left = BytesToTheEnd(f, &at);
    if (left == kCannotTell)
        return Holds::CannotTell;
    if (left == kLost || std::fseek(f, at, SEEK_SET) != 0)
        return Holds::No; // not where it was: the read cannot go on
    return static_cast<unsigned long>(left) >= n ? Holds::Yes : Holds::No;
}

int EndsInStream() { return passedTheEnd ? ReadFailed() : 1; }

int SkipChunkBody(FILE *f, const ChunkHeader &h)
{
    const uint32_t body = h.length - kChunkHeaderSize;
    if (body == 0)
        return 1;
    // A body inside the stream's buffer is passed over there: a seek would
    // cost the C library a system call even inside its buffer (and throw
    // the buffer away).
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
