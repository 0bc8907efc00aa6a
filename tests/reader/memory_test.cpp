// What the reader holds on the heap: one entry's slots at a time, nothing
// after a read or after ReleaseReaderState, whatever the file holds.
#include "reader_support.h"

namespace {

using rt::Outcome;
using rt::Read;
using vt::ChunkWriter;

class Memory : public rt::ReaderTest {};

constexpr uint16_t kMapChannels[kSlotCount] = {0xA200, 0xA33A, 0xA210, 0xA230, 0xA204, 0xA33C, 0xA33D, 0xA220};
constexpr uint16_t kMaskChannels[kSlotCount] = {0xA33E, 0xA340, 0xA342, 0xA344, 0xA348, 0xA346, 0xA34A, 0xA34C};
constexpr uint16_t kMapSxp[kSlotCount - 1] = {0xA320, 0xA321, 0xA322, 0xA324, 0xA325, 0xA326, 0xA328};
constexpr uint16_t kMaskSxp[kSlotCount] = {0xA32A, 0xA32C, 0xA32E, 0xA330, 0xA332, 0xA334, 0xA336, 0xA338};
constexpr size_t kSxpSize = 64;

// An entry that uses every slot, every mask and every SXP chunk, and whose
// every byte is read (nothing in it is skipped unread).
void FullEntry(ChunkWriter &w, int index)
{
    const std::vector<uint8_t> sxp(kSxpSize, static_cast<uint8_t>(index));
    w.begin(0xAFFF);
    w.name("MAT" + std::to_string(index));
    w.color(0xA010, 1, 2, 3).begin(0xA020).rgbChunk(0x0012, 4, 5, 6).end();
    w.begin(0xA030).begin(0x0010).f32(0.5f).f32(0.25f).f32(1.0f).end().end();
    w.percent(0xA040, 60).begin(0xA041).f32Chunk(0x0031, 0.3f).end().percent(0xA050, 10).percent(0xA052, -20);
    w.empty(0xA081).empty(0xA082).f32Chunk(0xA087, 2.0f).i16Chunk(0xA100, 3);
    for (int s = 0; s < kSlotCount; ++s) {
        w.begin(kMapChannels[s]).i16Chunk(0x0030, 50).strChunk(0xA300, "MAP.TGA").u16Chunk(0xA351, 0x0002);
        w.f32Chunk(0xA353, 0.2f).f32Chunk(0xA35C, 45.0f).rgbChunk(0xA360, 1, 1, 1).end();
        w.begin(kMaskChannels[s]).strChunk(0xA300, "MASK.TGA").u16Chunk(0xA350, 0x0001).end();
        if (s < kSlotCount - 1)
            w.begin(kMapSxp[s]).bytes(sxp.data(), sxp.size()).end();
        w.begin(kMaskSxp[s]).bytes(sxp.data(), sxp.size()).end();
    }
    w.begin(0xA310).u8(4).u8(0).u16(0x0001).i32(128).i32(2).end();
    w.end();
}

std::vector<uint8_t> FullLibrary(int entries)
{
    ChunkWriter w;
    w.begin(0x3DAA);
    for (int i = 0; i < entries; ++i)
        FullEntry(w, i);
    w.end();
    EXPECT_TRUE(w.balanced());
    return w.data();
}

constexpr int kBlocksOfAFullEntry = kSlotCount + (kSlotCount - 1) + kSlotCount;
constexpr size_t kBytesOfAFullEntry =
    kSlotCount * sizeof(MapSlot) + (2 * kSlotCount - 1) * (sizeof(SxpBlock) + kSxpSize);

TEST_F(Memory, LongLibraryHoldsOneEntryAtATime)
{
    ResetReaderPeak();
    const Outcome o = Read(FullLibrary(300));
    EXPECT_EQ(o.result, 1);
    ASSERT_EQ(o.entries.size(), 300u);
    for (const rt::CapturedEntry &e : o.entries)
        EXPECT_EQ(e.blocksHeld, kBlocksOfAFullEntry);
    EXPECT_EQ(ReaderMemoryUse().blocks, 0);
    EXPECT_EQ(ReaderMemoryUse().bytes, 0u);
    EXPECT_EQ(ReaderMemoryUse().peakBytes, kBytesOfAFullEntry);

    const rt::CapturedEntry &last = o.entries.back();
    EXPECT_STREQ(last.record.name, "MAT299");
    EXPECT_EQ(last.record.shinStrength, 30);
    EXPECT_EQ(last.record.falloff, 20);
    ASSERT_TRUE(last.slots[5].has_value());
    EXPECT_EQ(last.slots[5]->map.params.tiling, 0x0013); // decal pass
    EXPECT_EQ(last.slots[7]->map.params.tiling, 0x0001); // spared
    EXPECT_EQ(*last.slots[6]->mask.sxp, std::vector<uint8_t>(kSxpSize, 43));
}

// Entries one after another whose SXP data is larger or smaller than the
// one before, under and over the size of a released block the reader keeps
// for the next: each entry is handed its own bytes, all of them, and the
// read ends holding nothing.
TEST_F(Memory, EachEntryHasItsOwnSxpData)
{
    const size_t sizes[] = {100, 40, 100, 3000, 5000, 10, 4092, 4093, 1, 4092};
    std::vector<std::vector<uint8_t>> data;
    ChunkWriter w;
    w.begin(0x3DAA);
    for (size_t i = 0; i < std::size(sizes); ++i) {
        std::vector<uint8_t> sxp(sizes[i]);
        for (size_t b = 0; b < sxp.size(); ++b)
            sxp[b] = static_cast<uint8_t>(i * 31 + b);
        w.begin(0xAFFF).name("S" + std::to_string(i));
        w.begin(0xA32E).bytes(sxp.data(), sxp.size()).end(); // slot 2's mask
        w.end();
        data.push_back(std::move(sxp));
    }
    w.end();
    const Outcome o = Read(w);
    ASSERT_EQ(o.result, 1);
    ASSERT_EQ(o.entries.size(), std::size(sizes));
    for (size_t i = 0; i < std::size(sizes); ++i) {
        ASSERT_TRUE(o.entries[i].slots[2].has_value()) << "entry " << i;
        ASSERT_TRUE(o.entries[i].slots[2]->mask.sxp.has_value()) << "entry " << i;
        EXPECT_EQ(*o.entries[i].slots[2]->mask.sxp, data[i]) << "entry " << i << ", " << sizes[i] << " bytes";
    }
    EXPECT_EQ(ReaderMemoryUse().blocks, 0);
    EXPECT_EQ(ReaderMemoryUse().bytes, 0u);
}

TEST_F(Memory, FailedReadLeavesSlotsUntilTheNextRead)
{
    std::vector<uint8_t> cut = FullLibrary(1);
    cut.resize(cut.size() - 20);
    EXPECT_EQ(Read(cut).result, 0);
    EXPECT_GT(ReaderMemoryUse().blocks, 0);

    ChunkWriter empty;
    empty.empty(0x3DAA);
    EXPECT_EQ(Read(empty).result, 1);
    EXPECT_EQ(ReaderMemoryUse().blocks, 0);

    EXPECT_EQ(Read(cut).result, 0);
    EXPECT_GT(ReaderMemoryUse().blocks, 0);
    ReleaseReaderState();
    EXPECT_EQ(ReaderMemoryUse().blocks, 0);
    EXPECT_EQ(ReaderMemoryUse().bytes, 0u);
}

// A second SXP chunk for the same map that the file cuts short, whether
// its body would be read onto the stack or measured against the end of the
// stream: the first block is given back once, the read fails holding only
// the slot, and the next read or the release gives that back, nothing more.
TEST_F(Memory, CutSecondSxpChunkGivesTheFirstBlockBackOnce)
{
    for (const uint32_t bodyLength : {16u, 10000u}) {
        SCOPED_TRACE("body of " + std::to_string(bodyLength));
        ChunkWriter w;
        w.begin(0x3DAA).begin(0xAFFF);
        w.begin(0xA32E).bytes("abc", 3).end();
        w.begin(0xA32E).bytes("defgh", 5).endWithLength(kChunkHeaderSize + bodyLength);
        w.end().end();

        EXPECT_EQ(Read(w).result, 0);
        EXPECT_EQ(ReaderMemoryUse().blocks, 1);
        EXPECT_EQ(ReaderMemoryUse().bytes, sizeof(MapSlot));
        const Outcome next = Read(FullLibrary(1));
        EXPECT_EQ(next.result, 1);
        ASSERT_EQ(next.entries.size(), 1u);
        EXPECT_EQ(next.entries[0].blocksHeld, kBlocksOfAFullEntry);
        EXPECT_EQ(ReaderMemoryUse().blocks, 0);
        EXPECT_EQ(ReaderMemoryUse().bytes, 0u);

        EXPECT_EQ(Read(w).result, 0);
        ReleaseReaderState();
        EXPECT_EQ(ReaderMemoryUse().blocks, 0);
        EXPECT_EQ(ReaderMemoryUse().bytes, 0u);
    }
}

TEST_F(Memory, EveryCutOfAFullLibraryFails)
{
    const std::vector<uint8_t> whole = FullLibrary(2);
    const size_t firstEntryEnd = 6 + (whole.size() - 6) / 2;
    for (size_t n = 0; n < whole.size(); ++n) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        const Outcome o = Read(cut);
        EXPECT_EQ(o.result, 0) << "cut at " << n;
        EXPECT_EQ(o.entries.size(), n >= firstEntryEnd ? 1u : 0u) << "cut at " << n;
        ReleaseReaderState();
        ASSERT_EQ(ReaderMemoryUse().blocks, 0) << "cut at " << n;
    }
    EXPECT_EQ(Read(whole).result, 1);
}

// Every byte of a full library patched to a few values: the read ends,
// and nothing stays allocated once the reader state is released.
TEST_F(Memory, PatchedBytesNeverLeak)
{
    const std::vector<uint8_t> whole = FullLibrary(1);
    int failures = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        for (const uint8_t value : {0x00, 0x05, 0x06, 0x7F, 0xFF}) {
            if (whole[i] == value)
                continue;
            std::vector<uint8_t> patched = whole;
            patched[i] = value;
            failures += Read(patched).result == 0;
            ReleaseReaderState();
            ASSERT_EQ(ReaderMemoryUse().blocks, 0) << "byte " << i << " = " << int(value);
        }
    }
    EXPECT_GT(failures, 0);
}

} // namespace
