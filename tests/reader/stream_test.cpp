// The stream primitives: headers, skipping, peeking, strings, long seeks.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdio>

#include "reader/stream.h"
#include "reader_support.h"

namespace {

using vt::ChunkWriter;
using vt::MemoryFile;

std::vector<uint8_t> Header(uint16_t id, uint32_t length)
{
    ChunkWriter w;
    w.u16(id).u32(length);
    return w.data();
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SkipChunk, EndsAtTheEndOfTheChunk)
{
    ChunkWriter w;
    w.begin(0x1234).u32(0xDEADBEEF).u16(7).end().u16(0xA000);
    MemoryFile f(w.data());
    EXPECT_EQ(SkipChunk(f.get()), 1);
    EXPECT_EQ(std::ftell(f.get()), 12);
}

TEST(SkipChunk, HeaderOnlyChunk)
{
    MemoryFile f(Header(0xA081, 6));
    EXPECT_EQ(SkipChunk(f.get()), 1);
    EXPECT_EQ(std::ftell(f.get()), 6);
}

#if defined(__GLIBC__)
// A stream over bytes in memory that counts the seeks asked of it.
struct CountedStream {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    int seeks = 0;
};

ssize_t CountedRead(void *cookie, char *buffer, size_t n)
{
    auto *s = static_cast<CountedStream *>(cookie);
    n = std::min(n, s->bytes.size() - s->at);
    std::memcpy(buffer, s->bytes.data() + s->at, n);
    s->at += n;
    return static_cast<ssize_t>(n);
}

int CountedSeek(void *cookie, off64_t *offset, int whence)
{
    auto *s = static_cast<CountedStream *>(cookie);
    ++s->seeks;
    const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(s->at)
                                                                      : static_cast<off64_t>(s->bytes.size());
    if (base + *offset < 0)
        return -1;
    s->at = std::min(static_cast<size_t>(base + *offset), s->bytes.size());
    *offset = static_cast<off64_t>(s->at);
    return 0;
}

// Header-only chunks are passed over without a seek, which would cost a
// system call and the stream's buffer for each of them, wherever they
// fall against the buffer: the walk of a library of many of them reads
// its file once.
class Skipping : public rt::ReaderTest {};

TEST_F(Skipping, HeaderOnlyChunksTakeNoSeek)
{
    constexpr int kChunks = 2000;
    ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).name("EMPTY");
    for (int i = 0; i < kChunks; ++i)
        w.begin(0x1234).end();
    w.end().end();
    for (size_t buffer : {size_t(7), size_t(64), size_t(4096)}) {
        CountedStream s{w.data()};
        FILE *f = fopencookie(&s, "rb", cookie_io_functions_t{CountedRead, nullptr, CountedSeek, nullptr});
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(setvbuf(f, nullptr, _IOFBF, buffer), 0);
        rt::Captured().clear();
        EXPECT_EQ(ParseChunk(f, nullptr), 1) << buffer;
        ASSERT_EQ(rt::Captured().size(), 1u) << buffer;
        EXPECT_STREQ(rt::Captured()[0].record.name, "EMPTY");
        EXPECT_EQ(s.at, s.bytes.size()) << buffer;
        EXPECT_LT(s.seeks, 10) << buffer << "-byte buffer";
        std::fclose(f);
    }
}
#endif

TEST(SkipChunk, ShortHeaderFails)
{
    for (size_t n = 0; n < 6; ++n) {
        std::vector<uint8_t> bytes = Header(0x1234, 6);
        bytes.resize(n);
        MemoryFile f(bytes);
        EXPECT_EQ(SkipChunk(f.get()), 0) << n << " bytes";
    }
}

TEST(SkipChunk, LengthBelowTheHeaderIsRejected)
{
    for (uint32_t length = 0; length < 6; ++length) {
        MemoryFile f(Concat(Header(0x1234, length), Header(0x1234, 6)));
        EXPECT_EQ(SkipChunk(f.get()), 0) << "length " << length;
    }
}

TEST(SkipChunk, PastTheEndIsNoFailureButTheNextReadFails)
{
    MemoryFile f(Header(0x1234, 100));
    EXPECT_EQ(SkipChunk(f.get()), 1);
    ChunkHeader h;
    EXPECT_EQ(PeekChunkHeader(f.get(), &h), 0);
}

TEST(SkipChunk, PastTheEndOfADiskFile)
{
    vt::TempFile file(Header(0x1234, 100));
    FILE *f = std::fopen(file.path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(SkipChunk(f), 1);
    ChunkHeader h;
    EXPECT_EQ(PeekChunkHeader(f, &h), 0);
    std::fclose(f);
}

TEST(PeekChunkHeader, ReadsTheHeaderAndGoesBack)
{
    ChunkWriter w;
    w.u8(0).begin(0xA020).rgb(1, 2, 3).end();
    MemoryFile f(w.data());
    ASSERT_EQ(std::fseek(f.get(), 1, SEEK_SET), 0);
    ChunkHeader h{};
    EXPECT_EQ(PeekChunkHeader(f.get(), &h), 1);
    EXPECT_EQ(h.id, 0xA020);
    EXPECT_EQ(h.length, 9u);
    EXPECT_EQ(std::ftell(f.get()), 1);
}

TEST(PeekChunkHeader, DecodesLittleEndianLengths)
{
    MemoryFile f(Header(0xBEEF, 0x89ABCDEFu));
    ChunkHeader h{};
    EXPECT_EQ(PeekChunkHeader(f.get(), &h), 1);
    EXPECT_EQ(h.id, 0xBEEF);
    EXPECT_EQ(h.length, 0x89ABCDEFu);
}

TEST(PeekChunkHeader, ShortOrTooSmallFails)
{
    ChunkHeader h;
    std::vector<uint8_t> cut = Header(0x1234, 6);
    cut.resize(5);
    MemoryFile shortFile(cut);
    EXPECT_EQ(PeekChunkHeader(shortFile.get(), &h), 0);
    for (uint32_t length = 0; length < 6; ++length) {
        MemoryFile f(Header(0x1234, length));
        EXPECT_EQ(PeekChunkHeader(f.get(), &h), 0) << "length " << length;
    }
}

struct CStringCase {
    std::vector<uint8_t> bytes;
    int limit;
    int result;
    std::string text; // when read
    long position;    // after the call
};

class ReadCStringTest : public ::testing::TestWithParam<CStringCase> {};

TEST_P(ReadCStringTest, Reads)
{
    const CStringCase &c = GetParam();
    MemoryFile f(c.bytes);
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ReadCString(buffer, f.get(), c.limit), c.result);
    if (c.result) {
        EXPECT_STREQ(buffer, c.text.c_str());
    }
    EXPECT_EQ(std::ftell(f.get()), c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCStringTest,
    ::testing::Values(CStringCase{{'R', 'E', 'D', 0, 'z'}, 17, 1, "RED", 4},   // stops after the NUL
                      CStringCase{{'R', 'E', 'D', 0}, 4, 1, "RED", 4},         // NUL is the last allowed byte
                      CStringCase{{'R', 'E', 'D', 0}, 3, 0, "", 3},            // no NUL within the limit
                      CStringCase{{0}, 1, 1, "", 1},                           // empty string
                      CStringCase{{'A', 'B'}, 17, 0, "", 2},                   // file ends
                      CStringCase{{'A', 0}, 0, 0, "", 0}));                    // limit 0 reads nothing

TEST(SeekForward, GoesForward)
{
    std::vector<uint8_t> bytes(64, 0);
    MemoryFile f(bytes);
    reader_internal::StartRead();
    EXPECT_EQ(reader_internal::SeekForward(f.get(), 10), 1);
    EXPECT_EQ(std::ftell(f.get()), 10);
    EXPECT_EQ(reader_internal::SeekForward(f.get(), 0), 1);
    EXPECT_EQ(std::ftell(f.get()), 10);
    EXPECT_EQ(reader_internal::SeekForward(f.get(), 54), 1);
    EXPECT_EQ(std::ftell(f.get()), 64);
    EXPECT_EQ(reader_internal::EndsInStream(), 1); // to the end, not past it
}

// A body that runs past the end leaves a memory stream and a file on disk
// at their end, never beyond it (a body above 2^31 - 1 would not even give
// a position a 32-bit `long` holds) and never back inside the data: the
// next read fails, and the read is told so at its end.
TEST(SeekForward, PastTheEndStopsAtTheEnd)
{
    const std::vector<uint8_t> bytes(16, 0);
    for (const uint32_t body : {9u, 1000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF9u}) {
        vt::TempFile file(bytes);
        MemoryFile memory(bytes);
        FILE *disk = std::fopen(file.path().c_str(), "rb");
        ASSERT_NE(disk, nullptr);
        for (FILE *f : {memory.get(), disk}) {
            const char *kind = f == disk ? "disk" : "memory";
            reader_internal::StartRead();
            ASSERT_EQ(std::fseek(f, 8, SEEK_SET), 0);
            EXPECT_EQ(reader_internal::SeekForward(f, body), 1) << kind << " " << body;
            EXPECT_EQ(std::ftell(f), 16) << kind << " " << body;
            uint8_t byte;
            EXPECT_EQ(std::fread(&byte, 1, 1, f), 0u) << kind << " " << body;
            EXPECT_EQ(reader_internal::EndsInStream(), 0) << kind << " " << body;
        }
        std::fclose(disk);
    }
}

TEST(TruncateToInt32, X86Conversion)
{
    using reader_internal::TruncateToInt32;
    EXPECT_EQ(TruncateToInt32(178.4999), 178);
    EXPECT_EQ(TruncateToInt32(-127.5), -127);
    EXPECT_EQ(TruncateToInt32(2147483647.9), INT32_MAX);
    EXPECT_EQ(TruncateToInt32(-2147483648.9), INT32_MIN);
    EXPECT_EQ(TruncateToInt32(2147483648.0), INT32_MIN);
    EXPECT_EQ(TruncateToInt32(-2147483649.0), INT32_MIN);
    EXPECT_EQ(TruncateToInt32(1e300), INT32_MIN);
    EXPECT_EQ(TruncateToInt32(HUGE_VAL), INT32_MIN);
    EXPECT_EQ(TruncateToInt32(-HUGE_VAL), INT32_MIN);
    EXPECT_EQ(TruncateToInt32(std::nan("")), INT32_MIN);
}

// Each length from 1 to 24 with no NUL, the NUL last only, and one more NUL
// at each place before it, in bytes at every alignment with a guard byte
// (non-zero) on each side that must not count: the word checks agree with
// a byte-by-byte look.
TEST(NulOnlyAtEnd, AgreesWithALookAtEachByte)
{
    for (size_t n = 1; n <= 24; ++n) {
        for (size_t shift = 0; shift < 8; ++shift) {
            for (size_t extra = 0; extra <= n; ++extra) { // extra == n: no second NUL
                uint8_t bytes[40];
                std::memset(bytes, 'x', sizeof bytes);
                uint8_t *p = bytes + 1 + shift;
                for (size_t i = 0; i < n; ++i)
                    p[i] = static_cast<uint8_t>('A' + i);
                for (bool last : {false, true}) {
                    p[n - 1] = last ? 0 : 'z';
                    if (extra < n - 1)
                        p[extra] = 0;
                    bool expected = p[n - 1] == 0;
                    for (size_t i = 0; i + 1 < n; ++i)
                        expected = expected && p[i] != 0;
                    EXPECT_EQ(reader_internal::NulOnlyAtEnd(p, n), expected)
                        << "n " << n << " shift " << shift << " extra " << extra << " last " << last;
                    if (extra < n - 1)
                        p[extra] = static_cast<uint8_t>('A' + extra);
                }
            }
        }
    }
}

} // namespace
