// The host's small blocks: every live block is its own memory, aligned;
// released blocks are used again, a class that empties starts over at its
// first slab, and slabs without a block in use go back.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host_fixture.h"
#include "standin/blocks.h"

namespace {

using standin::BlockBytesHeld;
using standin::GiveBlock;
using standin::ReleaseFreeBlocks;
using standin::TakeBlock;

class BlocksTest : public hosttest::HostTest {
protected:
    // Without pooling (a sanitizer build, or VANTREL_PLAIN_BLOCKS set) the
    // blocks are the general allocator's, and only the first test applies.
    bool Pooled()
    {
        ReleaseFreeBlocks();
        void *probe = TakeBlock(16);
        const bool pooled = BlockBytesHeld() > 0;
        GiveBlock(probe, 16);
        ReleaseFreeBlocks();
        return pooled;
    }
};

TEST_F(BlocksTest, LiveBlocksAreDisjointAndAligned)
{
    struct Taken {
        unsigned char *p;
        std::size_t size;
    };
    std::vector<Taken> taken;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t size : {1, 15, 16, 17, 48, 100, 352, 424, 1024, 4095, 4096, 4097, 10000}) {
            auto *p = static_cast<unsigned char *>(TakeBlock(size));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
            std::memset(p, static_cast<int>(taken.size() & 0xFF), size);
            taken.push_back({p, size});
        }
        // Every other block goes back and is taken again at once.
        for (std::size_t i = taken.size() - 13; i < taken.size(); i += 2) {
            GiveBlock(taken[i].p, taken[i].size);
            taken[i].p = static_cast<unsigned char *>(TakeBlock(taken[i].size));
            std::memset(taken[i].p, static_cast<int>(i & 0xFF), taken[i].size);
        }
    }
    for (std::size_t i = 0; i < taken.size(); ++i) {
        for (std::size_t k = 0; k < taken[i].size; ++k)
            ASSERT_EQ(taken[i].p[k], static_cast<unsigned char>(i & 0xFF)) << i << " byte " << k;
    }
    for (const Taken &t : taken)
        GiveBlock(t.p, t.size);
    GiveBlock(nullptr, 16); // as delete of null: nothing
}

TEST_F(BlocksTest, AReleasedBlockIsTheNextOneTaken)
{
    if (!Pooled())
        GTEST_SKIP() << "blocks are not pooled in this build";
    void *keep = TakeBlock(64);
    void *a = TakeBlock(64);
    GiveBlock(a, 64);
    void *b = TakeBlock(64);
    EXPECT_EQ(a, b);
    GiveBlock(b, 64);
    GiveBlock(keep, 64);
}

TEST_F(BlocksTest, AClassThatEmptiesStartsOverAtItsFirstBlock)
{
    if (!Pooled())
        GTEST_SKIP() << "blocks are not pooled in this build";
    std::vector<void *> first;
    for (int i = 0; i < 3000; ++i) // more than one slab of 96-byte blocks
        first.push_back(TakeBlock(96));
    for (void *p : first) // released in the order taken
        GiveBlock(p, 96);
    for (std::size_t i = 0; i < first.size(); ++i) {
        void *p = TakeBlock(96);
        EXPECT_EQ(p, first[i]) << i;
        first[i] = p;
    }
    for (void *p : first)
        GiveBlock(p, 96);
}

TEST_F(BlocksTest, SlabsGoBackOnlyForClassesWithNothingInUse)
{
    if (!Pooled())
        GTEST_SKIP() << "blocks are not pooled in this build";
    EXPECT_EQ(BlockBytesHeld(), 0u);
    void *kept = TakeBlock(200);
    void *freed = TakeBlock(800);
    const std::size_t both = BlockBytesHeld();
    EXPECT_GT(both, 0u);
    GiveBlock(freed, 800);
    ReleaseFreeBlocks();
    const std::size_t one = BlockBytesHeld();
    EXPECT_GT(one, 0u);
    EXPECT_LT(one, both);
    GiveBlock(kept, 200);
    ReleaseFreeBlocks();
    EXPECT_EQ(BlockBytesHeld(), 0u);
}

// The largest class: a 4096-byte block taken first (its class has no slab
// yet) and given back while a 4095-byte one of the same class is in use;
// the next 4095-byte block is another one, and the first keeps its bytes.
TEST_F(BlocksTest, TheLargestClassGivesNoLiveBlockOutAgain)
{
    ReleaseFreeBlocks();
    void *big = TakeBlock(4096);
    hosttest::ExpectBlockInUseStaysItsOwn(4095, [big] { GiveBlock(big, 4096); });
}

// Slabs released with their class are taken again by other classes, and
// memory that goes back to the system is never handed out again: several
// megabytes of two classes interleaved, one class released and its slabs
// given back, then the other class's blocks are still whole and new blocks
// of a third class, taken from the slabs given back, are disjoint from them.
TEST_F(BlocksTest, SlabsGivenBackServeOtherClassesAndLiveBlocksStayWhole)
{
    if (!Pooled())
        GTEST_SKIP() << "blocks are not pooled in this build";
    constexpr std::size_t kKept = 48, kFreed = 1024, kNew = 2048;
    std::vector<unsigned char *> kept, freed;
    for (int i = 0; i < 6000; ++i) { // about 6 MiB freed, 280 KiB kept
        freed.push_back(static_cast<unsigned char *>(TakeBlock(kFreed)));
        kept.push_back(static_cast<unsigned char *>(TakeBlock(kKept)));
        std::memset(kept.back(), i & 0xFF, kKept);
    }
    for (unsigned char *p : freed)
        GiveBlock(p, kFreed);
    ReleaseFreeBlocks();
    std::vector<unsigned char *> fresh;
    for (int i = 0; i < 3000; ++i) {
        fresh.push_back(static_cast<unsigned char *>(TakeBlock(kNew)));
        std::memset(fresh.back(), 0xA5, kNew);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        for (std::size_t k = 0; k < kKept; ++k)
            ASSERT_EQ(kept[i][k], static_cast<unsigned char>(i & 0xFF)) << i;
    }
    for (unsigned char *p : fresh)
        GiveBlock(p, kNew);
    for (unsigned char *p : kept)
        GiveBlock(p, kKept);
    ReleaseFreeBlocks();
    EXPECT_EQ(BlockBytesHeld(), 0u);
    // Everything given back: what comes next is mapped anew and usable.
    void *again = TakeBlock(kFreed);
    std::memset(again, 0, kFreed);
    GiveBlock(again, kFreed);
}

// The session's objects live in blocks; once a new session has released
// them, their slabs can go back too.
TEST_F(BlocksTest, ASessionsObjectsGoBackWithTheSession)
{
    if (!Pooled())
        GTEST_SKIP() << "blocks are not pooled in this build";
    for (int i = 0; i < 100; ++i) {
        StdMat2 *m = NewDefaultStdMat();
        m->SetName(CStr("A NAME OF MORE THAN TWENTY-FOUR BYTES"));
        m->SetSubTexmap(1, NewDefaultBitmapTex());
    }
    ReleaseFreeBlocks();
    EXPECT_GT(BlockBytesHeld(), 0u);
    Restart(standin::HostConfig());
    ReleaseFreeBlocks();
    EXPECT_EQ(BlockBytesHeld(), 0u);
}

} // namespace
