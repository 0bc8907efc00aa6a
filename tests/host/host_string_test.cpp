// The host string's copies and moves: the text goes along whether it lives
// in the string's own room or on the heap, and a string moved from is left
// empty and usable.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "hoststr.h"

namespace {

// Lengths of each way a text is copied, and around the edge of the
// string's own room: 23 bytes and the NUL fill it, 24 go to the heap.
const std::string kTexts[] = {"", "RED", "A.TGA", "TWELVE CHARS", std::string(23, 'a'), std::string(24, 'b'),
                              "A NAME OF MORE THAN TWENTY-FOUR BYTES"};

class HostString : public testing::TestWithParam<std::string> {};

TEST_P(HostString, CopiesKeepTheText)
{
    const CStr made(GetParam().c_str());
    const CStr copied(made);
    CStr assigned("BEFORE");
    assigned = copied;
    for (const CStr *s : {&made, &copied, static_cast<const CStr *>(&assigned)}) {
        EXPECT_EQ(std::string(s->data()), GetParam());
        EXPECT_EQ(s->Length(), static_cast<int>(GetParam().size()));
    }
}

TEST_P(HostString, ConstructionTakesTheText)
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

TEST_P(HostString, AssignmentTakesTheTextOverWhatWasThere)
{
    for (const std::string &before : kTexts) {
        CStr from(GetParam().c_str());
        CStr to(before.c_str());
        to = std::move(from);
        EXPECT_EQ(std::string(to.data()), GetParam()) << "over \"" << before << "\"";
        EXPECT_EQ(std::string(from.data()), "");
    }
}

TEST_P(HostString, AssignmentToItselfKeepsTheText)
{
    CStr s(GetParam().c_str());
    CStr &same = s;
    s = std::move(same);
    EXPECT_EQ(std::string(s.data()), GetParam());
}

TEST_P(HostString, AssignmentOfACharacterStringCopiesItOverWhatWasThere)
{
    for (const std::string &before : kTexts) {
        CStr to(before.c_str());
        to = GetParam().c_str();
        EXPECT_EQ(std::string(to.data()), GetParam()) << "over \"" << before << "\"";
        EXPECT_EQ(to.Length(), static_cast<int>(GetParam().size()));
    }
    CStr cleared(GetParam().c_str());
    cleared = static_cast<const char *>(nullptr);
    EXPECT_EQ(std::string(cleared.data()), "");
}

TEST_P(HostString, AssignmentOfItsOwnTextOrItsTailKeepsIt)
{
    const std::string &text = GetParam();
    CStr whole(text.c_str());
    whole = whole.data();
    EXPECT_EQ(std::string(whole.data()), text);
    for (size_t from : {size_t{1}, text.size() / 2, text.size()}) {
        if (from > text.size())
            continue;
        CStr tail(text.c_str());
        tail = tail.data() + from;
        EXPECT_EQ(std::string(tail.data()), text.substr(from)) << "from " << from;
    }
}

// A string and the text that lies just after its own room, as in an
// object that keeps a name and then a buffer.
struct NameAndText {
    CStr name;
    char text[40];
};

TEST_P(HostString, AssignmentOfTheTextJustPastItsRoomCopiesIt)
{
    NameAndText p;
    ASSERT_EQ(reinterpret_cast<char *>(&p.name) + sizeof p.name, p.text); // nothing between them
    GetParam().copy(p.text, GetParam().size());
    p.text[GetParam().size()] = '\0';
    p.name = p.text;
    EXPECT_EQ(std::string(p.text), GetParam()); // the text it was given stays as it was
    EXPECT_EQ(std::string(p.name.data()), GetParam());
    EXPECT_EQ(p.name.Length(), static_cast<int>(GetParam().size()));
    EXPECT_NE(p.name.data(), p.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostString, testing::ValuesIn(kTexts));

} // namespace
