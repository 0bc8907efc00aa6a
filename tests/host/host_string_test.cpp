// The host string's moves: the text goes along whether it lives in the
// string's own room or on the heap, and the string it came from is left
// empty and usable.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "hoststr.h"

namespace {

// Around the edge of the string's own room: 23 bytes and the NUL fill it,
// 24 go to the heap.
const std::string kTexts[] = {"", "RED", std::string(23, 'a'), std::string(24, 'b'),
                              "A NAME OF MORE THAN TWENTY-FOUR BYTES"};

class HostStringMove : public testing::TestWithParam<std::string> {};

TEST_P(HostStringMove, ConstructionTakesTheText)
{
    CStr from(GetParam().c_str());
    CStr to(std::move(from));
    EXPECT_EQ(std::string(to.data()), GetParam());
    EXPECT_EQ(to.Length(), static_cast<int>(GetParam().size()));
    EXPECT_EQ(std::string(from.data()), "");
    from = CStr("REUSED");
    EXPECT_EQ(std::string(from.data()), "REUSED");
    EXPECT_EQ(std::string(to.data()), GetParam());
}

TEST_P(HostStringMove, AssignmentTakesTheTextOverWhatWasThere)
{
    for (const std::string &before : kTexts) {
        CStr from(GetParam().c_str());
        CStr to(before.c_str());
        to = std::move(from);
        EXPECT_EQ(std::string(to.data()), GetParam()) << "over \"" << before << "\"";
        EXPECT_EQ(std::string(from.data()), "");
    }
}

TEST_P(HostStringMove, AssignmentToItselfKeepsTheText)
{
    CStr s(GetParam().c_str());
    CStr &same = s;
    s = std::move(same);
    EXPECT_EQ(std::string(s.data()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, HostStringMove, testing::ValuesIn(kTexts));

} // namespace
