// The procedural texture's copy of the SXP data: the length comes from the
// 32-bit count stored just before the address it is handed.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "host_fixture.h"
#include "max.h"

namespace {

using hosttest::HostTest;
using standin::SxpBytes;
using standin::SxpState;
using standin::StateOf;

// An SXP block as the reader keeps it: a 32-bit count, then the bytes.
std::vector<unsigned char> Block(std::int32_t count, const std::vector<unsigned char> &bytes)
{
    std::vector<unsigned char> b(4 + bytes.size());
    std::memcpy(b.data(), &count, 4);
    if (!bytes.empty())
        std::memcpy(b.data() + 4, bytes.data(), bytes.size());
    return b;
}

class SxpTest : public HostTest {
protected:
    SxpState *Make()
    {
        Tex3D *t = GetSXPReaderClass("MARBLE.SXP");
        EXPECT_NE(t, nullptr);
        return StateOf<SxpState>(t);
    }
};

TEST_F(SxpTest, CopiesTheCountedBytes)
{
    SxpState *t = Make();
    std::vector<unsigned char> block = Block(5, {1, 2, 3, 4, 5, 0xEE, 0xEE});
    t->ReadSXPData("MARBLE.SXP", block.data() + 4);
    EXPECT_TRUE(t->dataSet);
    EXPECT_STREQ(t->dataName.data(), "MARBLE.SXP");
    EXPECT_EQ(t->data, (SxpBytes{1, 2, 3, 4, 5})); // bytes past the count stay out
    // The copy is the texture's own.
    std::fill(block.begin(), block.end(), 0);
    block.clear();
    block.shrink_to_fit();
    EXPECT_EQ(t->data, (SxpBytes{1, 2, 3, 4, 5}));
}

struct CountCase {
    std::int32_t count;
    size_t copied;
};

class SxpCountTest : public SxpTest, public testing::WithParamInterface<CountCase> {};

TEST_P(SxpCountTest, CountDecidesTheLength)
{
    SxpState *t = Make();
    const std::vector<unsigned char> bytes(16, 0x5A);
    std::vector<unsigned char> block = Block(GetParam().count, bytes);
    t->ReadSXPData("MARBLE.SXP", block.data() + 4);
    EXPECT_TRUE(t->dataSet);
    EXPECT_EQ(t->data.size(), GetParam().copied);
    ASSERT_FALSE(t->rec.calls.empty());
    EXPECT_EQ(t->rec.calls.back().op, "ReadSXPData");
    EXPECT_EQ(t->rec.calls.back().args, "\"MARBLE.SXP\", " + std::to_string(GetParam().count));
}

INSTANTIATE_TEST_SUITE_P(Counts, SxpCountTest,
                         testing::Values(CountCase{0, 0}, CountCase{1, 1}, CountCase{16, 16},
                                         CountCase{-1, 0}, CountCase{INT32_MIN, 0}));

TEST_F(SxpTest, NullAddressCopiesNothing)
{
    SxpState *t = Make();
    t->ReadSXPData("MARBLE.SXP", nullptr);
    EXPECT_TRUE(t->dataSet);
    EXPECT_TRUE(t->data.empty());
}

// Data read before goes with a later read of no data.
TEST_F(SxpTest, NullAddressAfterDataLeavesNone)
{
    SxpState *t = Make();
    std::vector<unsigned char> block = Block(3, {1, 2, 3});
    t->ReadSXPData("A.SXP", block.data() + 4);
    ASSERT_EQ(t->data.size(), 3u);
    t->ReadSXPData("B.SXP", nullptr);
    EXPECT_TRUE(t->data.empty());
    EXPECT_STREQ(t->dataName.data(), "B.SXP");
    NewDefaultStdMat()->SetSubTexmap(1, t);
    const hostjson::Value d = State()["materials"][0]["maps"]["1"]["texture"]["sxpData"];
    EXPECT_EQ(d["size"].text, "0");
    EXPECT_EQ(d["crc32"].text, "00000000");
}

TEST_F(SxpTest, LastDataWins)
{
    SxpState *t = Make();
    std::vector<unsigned char> a = Block(3, {1, 2, 3});
    std::vector<unsigned char> b = Block(1, {9});
    t->ReadSXPData("A.SXP", a.data() + 4);
    t->ReadSXPData("B.SXP", b.data() + 4);
    EXPECT_STREQ(t->dataName.data(), "B.SXP");
    EXPECT_EQ(t->data, (SxpBytes{9}));
    EXPECT_STREQ(t->madeFor.data(), "MARBLE.SXP");
}

// The copy's bytes go back to the host's blocks at their own size: 48 of
// them released while a block of 32 is in use leave that block alone.
TEST(SxpBytesBlocks, ReleasedCopyLeavesALiveBlockAlone)
{
    hosttest::ExpectBlockInUseStaysItsOwn(32, [] {
        const SxpBytes data(48, 0x5A);
        EXPECT_EQ(data[47], 0x5A);
    });
}

TEST_F(SxpTest, JsonShowsSizeAndCrcOfTheCopy)
{
    SxpState *t = Make();
    std::vector<unsigned char> empty = Block(-4, {1, 2, 3, 4});
    t->ReadSXPData("MARBLE.SXP", empty.data() + 4);
    NewDefaultStdMat()->SetSubTexmap(1, t);
    const hostjson::Value d = State()["materials"][0]["maps"]["1"]["texture"]["sxpData"];
    EXPECT_EQ(d["size"].text, "0");
    EXPECT_EQ(d["crc32"].text, "00000000");

    std::vector<unsigned char> one = Block(1, {'a'});
    t->ReadSXPData("MARBLE.SXP", one.data() + 4);
    const hostjson::Value e = State()["materials"][0]["maps"]["1"]["texture"]["sxpData"];
    EXPECT_EQ(e["size"].text, "1");
    EXPECT_EQ(e["crc32"].text, "e8b7be43"); // CRC-32 of "a"
}

} // namespace
