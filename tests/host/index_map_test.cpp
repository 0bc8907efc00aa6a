// The host's map of values by index: whatever the order the indices come
// in, and whether the values fit the map's own room, room its owner lent
// it or move to a block, it reads back every value in index order and
// finds each by its index.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "host_fixture.h"
#include "standin/model.h"

namespace {

using standin::IndexMap;

const std::vector<std::vector<int>> kOrders = {
    {},
    {1},
    {1, 8},                          // in order, inside the room
    {9, 1},                          // one before the other
    {1, 8, 9, 2},                    // fills the room
    {1, 8, 9, 2, 4},                 // one past it
    {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, // every one at the front
    {5, 1, 9, 1, 3, 5, 7, 0, 11, 2, 5}, // repeats and gaps
};

// The map's values, read in order, are those of `want`, index by index.
template <std::size_t Inline> void ExpectInIndexOrder(const IndexMap<int, Inline> &m, const std::map<int, int> &want)
{
    auto w = want.begin();
    for (const auto &[index, value] : m) {
        ASSERT_NE(w, want.end());
        EXPECT_EQ(index, w->first);
        EXPECT_EQ(value, w->second);
        ++w;
    }
}

// Sets a value for each index in turn (the last one set wins) and compares
// the map with what a std::map makes of the same steps.
template <std::size_t Inline>
void Check(const std::vector<int> &order, typename IndexMap<int, Inline>::value_type *lent = nullptr,
           std::uint32_t lentCapacity = 0)
{
    IndexMap<int, Inline> m;
    if (lent)
        m.StartIn(lent, lentCapacity);
    std::map<int, int> want;
    for (size_t step = 0; step < order.size(); ++step) {
        const int i = order[step];
        if (!want.count(i)) {
            EXPECT_EQ(m[i], 0) << "index " << i << " is new: value-initialised";
        }
        m[i] = static_cast<int>(step) + 100;
        want[i] = static_cast<int>(step) + 100;
    }
    ASSERT_EQ(m.size(), want.size());
    EXPECT_EQ(m.empty(), want.empty());
    ExpectInIndexOrder(m, want);
    for (int i = -1; i <= 12; ++i) {
        const IndexMap<int, Inline> &c = m;
        EXPECT_EQ(c.count(i), want.count(i)) << "index " << i;
        if (want.count(i)) {
            ASSERT_NE(c.find(i), c.end());
            EXPECT_EQ(c.find(i)->second, want[i]);
            EXPECT_EQ(c.at(i), want[i]);
        } else {
            EXPECT_EQ(c.find(i), c.end());
            EXPECT_THROW(c.at(i), std::out_of_range);
        }
    }
}

class IndexMapOrders : public testing::TestWithParam<std::vector<int>> {};

TEST_P(IndexMapOrders, InABlockReadBackInIndexOrder) { Check<0>(GetParam()); }

TEST_P(IndexMapOrders, InTheirOwnRoomAndPastItReadBackInIndexOrder) { Check<4>(GetParam()); }

// Past the lent room the values move to a block of the map's own; the
// room is never given back as one (the address sanitizer's build would
// catch its release).
TEST_P(IndexMapOrders, InLentRoomAndPastItReadBackInIndexOrder)
{
    IndexMap<int>::value_type room[2];
    Check<0>(GetParam(), room, 2);
}

// AtEnd answers the last value when its index is asked for again, never
// one for an index below the last (operator[] searches for those), and for
// one above it either a new value after the last or, without room, null.
TEST_P(IndexMapOrders, AtEndTakesOnlyTheLastValueOrOneAfterIt)
{
    IndexMap<int, 4> m;
    std::map<int, int> want;
    for (size_t step = 0; step < GetParam().size(); ++step) {
        const int i = GetParam()[step];
        const bool isNew = !want.count(i);
        const int last = want.empty() ? -1 : want.rbegin()->first;
        int *v = m.AtEnd(i);
        if (i < last) {
            EXPECT_EQ(v, nullptr) << "index " << i << " below the last, " << last;
        } else if (i == last) {
            ASSERT_NE(v, nullptr) << "index " << i << " is the last";
            EXPECT_EQ(*v, want[i]);
        } else if (v) {
            EXPECT_EQ(*v, 0) << "index " << i << " is new: value-initialised";
        }
        EXPECT_EQ(m.size(), want.size() + (isNew && v ? 1 : 0)) << "only a new value after the last is made";
        if (!v)
            v = &m[i];
        *v = static_cast<int>(step) + 100;
        want[i] = static_cast<int>(step) + 100;
    }
    ASSERT_EQ(m.size(), want.size());
    ExpectInIndexOrder(m, want);
}

INSTANTIATE_TEST_SUITE_P(Orders, IndexMapOrders, testing::ValuesIn(kOrders));

// A map that grew from its first block (two values) to a second (four)
// gives back the block it holds, of its size: a live block of the size of
// three values is not given out again, and keeps its bytes.
TEST(IndexMapBlocks, GrownMapGivesBackTheBlockItHolds)
{
    using standin::ColorMap;
    hosttest::ExpectBlockInUseStaysItsOwn(3 * sizeof(ColorMap::value_type), [] {
        ColorMap colors; // a tint's three colours
        colors[0] = Color(1, 0, 0);
        colors[1] = Color(0, 1, 0);
        colors[2] = Color(0, 0, 1);
        ASSERT_EQ(colors.size(), 3u);
        EXPECT_EQ(colors.at(2).b, 1.0f);
    });
}

} // namespace
