// The host's growable tables, used the way the plug-in keeps its material
// pointers, with 4-byte and pointer-sized elements.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "standin/model.h"
#include "tab.h"

namespace {

// These tests drive the table functions through a header pointer that starts null, once with
// 4-byte elements and once with pointer-sized ones. The functions take the pointer's address
// because they change it: the first insertion or reservation creates the storage, and zfree sets
// it back to null. An insertion returns the position used, or -1 when refused, and the tests check
// that result apart from the count in use and the room in nalloc. Tests after the fixture cover
// real pointers, other element sizes and the session's count of failed assertions.
class TableTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override { standin::NewSession(); }
    // Runs even when an ASSERT ends a test early. Tests that leave the pointer null rely on zfree
    // accepting that.
    void TearDown() override { zfree(reinterpret_cast<void **>(&th)); }

    int es() const { return GetParam(); }
    // A null table counts as empty, which lets Append work before any storage exists.
    int Count() const { return th ? th->count : 0; }

    // Element values are written through memcpy so any element size works.
    std::uint64_t At(int i) const
    {
        // Zeroed first because a 4-byte element fills only part of the 8 bytes. The element size
        // must not exceed 8 here.
        std::uint64_t v = 0;
        std::memcpy(&v, TabElement(th, i, es()), static_cast<size_t>(es()));
        return v;
    }
    // Inserting at the current count is an append, so the result is the new element's index. With
    // 4-byte elements only the first 4 bytes of v are copied.
    int Append(std::uint64_t v) { return TBInsertAt(&th, Count(), 1, &v, es(), 0); }

    TabHdr *th = nullptr;
};

TEST_P(TableTest, AppendsAtTheCountKeepValuesInOrder)
{
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Append(0x1000u + static_cast<unsigned>(i)), i);
    ASSERT_EQ(Count(), 1000);
    // Only a lower bound is checked, leaving the table free to allocate more than it was asked
    // for.
    EXPECT_GE(th->nalloc, 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(At(i), 0x1000u + static_cast<unsigned>(i)) << i;
}

TEST_P(TableTest, InsertInTheMiddleShiftsTheRest)
{
    Append(1);
    Append(2);
    Append(5);
    // The two new elements, 3 and 4, each es bytes wide.
    const std::uint64_t three = 3, four = 4;
    // Sixteen bytes hold two elements of up to 8 bytes each.
    unsigned char packed[16] = {};
    std::memcpy(packed, &three, static_cast<size_t>(es()));
    // Elements must lie es() bytes apart, as the table reads them: with size 4, the 3 fills bytes
    // 0 to 3 and the 4 fills bytes 4 to 7.
    std::memcpy(packed + es(), &four, static_cast<size_t>(es()));
    // Turns 1, 2, 5 into 1, 2, 3, 4, 5; the 5 moves from index 2 to index 4.
    ASSERT_EQ(TBInsertAt(&th, 2, 2, packed, es(), 0), 2);
    ASSERT_EQ(Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(At(i), static_cast<std::uint64_t>(i + 1));
    // With a number of 1 only the first packed element, the 3, is taken.
    ASSERT_EQ(TBInsertAt(&th, 0, 1, packed, es(), 0), 0);
    EXPECT_EQ(At(0), 3u);
    EXPECT_EQ(At(1), 1u);
}

TEST_P(TableTest, InsertPastTheCountIsRefused)
{
    std::uint64_t v = 7;
    // A null table has count 0, so position 0 is the only valid one. The refusal must not create
    // storage either.
    EXPECT_EQ(TBInsertAt(&th, 1, 1, &v, es(), 0), -1);
    EXPECT_EQ(th, nullptr);
    Append(1);
    // With one element, position 1 would be an append; position 2 would leave a gap.
    EXPECT_EQ(TBInsertAt(&th, 2, 1, &v, es(), 0), -1);
    EXPECT_EQ(TBInsertAt(&th, -1, 1, &v, es(), 0), -1);
    EXPECT_EQ(Count(), 1);
}

// A negative number of elements inserts nothing, wherever it is asked for.
TEST_P(TableTest, InsertOfANegativeNumberIsRefused)
{
    Append(1);
    Append(2);
    EXPECT_EQ(TBInsertAt(&th, 2, -1, nullptr, es(), 0), -1);
    ASSERT_EQ(Count(), 2);
    // Asks in the middle, and for extra room too, so neither may let the negative number through
    // to shrink the count.
    EXPECT_EQ(TBInsertAt(&th, 1, -1, nullptr, es(), 5), -1);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(At(0), 1u);
    EXPECT_EQ(At(1), 2u);
    TabHdr *none = nullptr;
    EXPECT_EQ(TBInsertAt(&none, 0, -1, nullptr, es(), 0), -1);
    EXPECT_EQ(none, nullptr);
}

// Inserting nothing changes nothing: a table without storage gets none,
// unless room is asked for.
TEST_P(TableTest, InsertOfNothing)
{
    EXPECT_EQ(TBInsertAt(&th, 0, 0, nullptr, es(), 0), 0);
    EXPECT_EQ(th, nullptr);
    EXPECT_EQ(TBInsertAt(&th, 0, 0, nullptr, es(), 3), 0);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(Count(), 0);
    EXPECT_GE(th->nalloc, 3);
    Append(5);
    // The count itself is a valid position even when nothing is inserted, and it comes back as the
    // result.
    EXPECT_EQ(TBInsertAt(&th, 1, 0, nullptr, es(), 0), 1);
    EXPECT_EQ(TBInsertAt(&th, 0, 0, nullptr, es(), 0), 0);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(At(0), 5u);
}

TEST_P(TableTest, ExtraReservesRoom)
{
    std::uint64_t v = 9;
    ASSERT_EQ(TBInsertAt(&th, 0, 1, &v, es(), 20), 0);
    EXPECT_EQ(Count(), 1);
    // Extra room comes on top of the inserted element: 1 + 20 = 21.
    EXPECT_GE(th->nalloc, 21);
}

// Appends into room the table holds fill it in place; the append past
// that room grows it, the values kept.
TEST_P(TableTest, AppendsIntoRoomKeepTheStorage)
{
    ASSERT_EQ(TBInsertAt(&th, 0, 0, nullptr, es(), 6), 0);
    ASSERT_NE(th, nullptr);
    TabHdr *before = th;
    // The room may be larger than the 6 asked for, so the loop fills whatever was actually given.
    const int nalloc = th->nalloc;
    for (int i = 0; i < nalloc; ++i) {
        ASSERT_EQ(Append(0x70u + static_cast<unsigned>(i)), i);
        ASSERT_EQ(th, before);
        ASSERT_EQ(th->nalloc, nalloc);
        ASSERT_EQ(Count(), i + 1);
    }
    // The first append with no room left. The saved pointer is not compared from here on, since
    // growing may move the table.
    ASSERT_EQ(Append(0x99u), nalloc);
    EXPECT_GT(th->nalloc, nalloc);
    ASSERT_EQ(Count(), nalloc + 1);
    for (int i = 0; i < nalloc; ++i)
        EXPECT_EQ(At(i), 0x70u + static_cast<unsigned>(i)) << i;
    EXPECT_EQ(At(nalloc), 0x99u);
}

// An append that asks for extra room gets it, though the element itself
// fits in the room the table has.
TEST_P(TableTest, AppendWithExtraIntoRoomReserves)
{
    Append(1);
    // Room for a second element must already exist, or the append would grow anyway and prove
    // nothing about the extra. The expected 32 is the new count 2 plus 30.
    ASSERT_GE(th->nalloc, 2);
    std::uint64_t v = 2;
    ASSERT_EQ(TBInsertAt(&th, 1, 1, &v, es(), 30), 1);
    EXPECT_EQ(Count(), 2);
    EXPECT_GE(th->nalloc, 32);
    EXPECT_EQ(At(0), 1u);
    EXPECT_EQ(At(1), 2u);
}

TEST_P(TableTest, SetCountZeroEmptiesButKeepsStorage)
{
    EXPECT_EQ(TBSetCount(&th, 0, es()), 0);
    EXPECT_EQ(th, nullptr); // no storage is made for nothing
    for (int i = 0; i < 10; ++i)
        Append(static_cast<std::uint64_t>(i));
    TabHdr *before = th;
    const int nalloc = th->nalloc;
    EXPECT_EQ(TBSetCount(&th, 0, es()), 0);
    EXPECT_EQ(th, before);
    EXPECT_EQ(th->count, 0);
    EXPECT_EQ(th->nalloc, nalloc);
    // The next append must land at index 0, reusing the emptied storage.
    ASSERT_EQ(Append(42), 0);
    EXPECT_EQ(At(0), 42u);
}

// A negative count reads as 0: a null table stays null, another empties.
TEST_P(TableTest, SetCountNegativeIsZero)
{
    Append(1);
    Append(2);
    EXPECT_EQ(TBSetCount(&th, -1, es()), 0);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(th->count, 0);
    TabHdr *none = nullptr;
    EXPECT_EQ(TBSetCount(&none, -1, es()), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(TBSetCount(&none, -100, es()), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_P(TableTest, SetCountGrows)
{
    EXPECT_EQ(TBSetCount(&th, 37, es()), 37);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(th->count, 37);
    EXPECT_GE(th->nalloc, 37);
}

TEST_P(TableTest, ZfreeReleasesAndNullsThePointer)
{
    Append(1);
    ASSERT_NE(th, nullptr);
    zfree(reinterpret_cast<void **>(&th));
    EXPECT_EQ(th, nullptr);
    zfree(reinterpret_cast<void **>(&th)); // a second release is harmless
    EXPECT_EQ(th, nullptr);
}

INSTANTIATE_TEST_SUITE_P(ElementSizes, TableTest,
                         testing::Values(4, static_cast<int>(sizeof(void *))));

TEST(PointerTable, HoldsRealPointers)
{
    const int es = static_cast<int>(sizeof(void *));
    TabHdr *th = nullptr;
    int a = 0, b = 0, c = 0;
    int *pa = &a, *pb = &b, *pc = &c;
    TBInsertAt(&th, 0, 1, &pa, es, 0);
    TBInsertAt(&th, 1, 1, &pc, es, 0);
    // Inserting b at 1 pushes c to index 2, giving a, b, c.
    TBInsertAt(&th, 1, 1, &pb, es, 0);
    ASSERT_EQ(th->count, 3);
    // TabElement gives the address of the slot, not the stored pointer, hence the cast to int **
    // and the dereference.
    EXPECT_EQ(*static_cast<int **>(TabElement(th, 0, es)), &a);
    EXPECT_EQ(*static_cast<int **>(TabElement(th, 1, es)), &b);
    EXPECT_EQ(*static_cast<int **>(TabElement(th, 2, es)), &c);
    zfree(reinterpret_cast<void **>(&th));
    EXPECT_EQ(th, nullptr);
}

// Elements of other sizes than an int's and a pointer's, appended one by
// one and inserted, keep their bytes.
TEST(OddSizedTable, AppendsAndInsertsKeepEveryByte)
{
    for (const int es : {1, 2, 3, 6, 12, 16, 40}) {
        TabHdr *th = nullptr;
        // Makes a byte pattern that differs between neighbouring bytes and between elements, so a
        // shift by one byte or one element shows. Values wrap at 256: element 100 starts with 3101
        // mod 256 = 29.
        auto element = [es](int k) {
            std::vector<unsigned char> e(static_cast<size_t>(es));
            for (int b = 0; b < es; ++b)
                e[static_cast<size_t>(b)] = static_cast<unsigned char>(k * 31 + b + 1);
            return e;
        };
        for (int k = 0; k < 9; ++k) {
            std::vector<unsigned char> e = element(k);
            ASSERT_EQ(TBInsertAt(&th, k, 1, e.data(), es, 0), k) << es;
        }
        std::vector<unsigned char> first = element(100);
        // Inserting at the front moves the nine earlier elements up by one, which is why they are
        // read back at k + 1.
        ASSERT_EQ(TBInsertAt(&th, 0, 1, first.data(), es, 0), 0) << es;
        ASSERT_EQ(th->count, 10) << es;
        EXPECT_EQ(std::memcmp(TabElement(th, 0, es), first.data(), static_cast<size_t>(es)), 0) << es;
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(std::memcmp(TabElement(th, k + 1, es), element(k).data(), static_cast<size_t>(es)), 0)
                << es << " " << k;
        zfree(reinterpret_cast<void **>(&th));
    }
}

TEST(HostAssertion, CountsFailuresUntilTheNextSession)
{
    standin::NewSession();
    EXPECT_EQ(standin::AssertionFailures(), 0);
    testing::internal::CaptureStderr();
    assert1(12, "table.cpp");
    // A null file name must still be counted; only the message of the first call is checked.
    assert1(13, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(standin::AssertionFailures(), 2);
    EXPECT_NE(err.find("table.cpp, line 12"), std::string::npos) << err;
    standin::NewSession();
    EXPECT_EQ(standin::AssertionFailures(), 0);
}

} // namespace
