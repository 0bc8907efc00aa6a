// The strict JSON reader the other host tests lean on: it must turn away
// what is not JSON, or their validity checks would prove nothing.
#include "json_value.h"

#include <gtest/gtest.h>

namespace {

// The text ends at its first zero byte, so a case cannot hold one inside.
struct Case {
    const char *text;
    bool valid;
};

class JsonReaderTest : public testing::TestWithParam<Case> {};

// On a mismatch the output shows the text and the reader's message, which is empty if the text was
// wrongly accepted.
TEST_P(JsonReaderTest, AcceptsExactlyJson)
{
    hostjson::Value v;
    std::string error;
    EXPECT_EQ(hostjson::Parse(GetParam().text, v, &error), GetParam().valid)
        << GetParam().text << " " << error;
}

// A doubled backslash reaches the reader as an escape to decode, while \xc3\xa9 are raw UTF-8
// bytes. \xe9 alone is a cut sequence, and \xc0\xaf an overlong form.
INSTANTIATE_TEST_SUITE_P(
    Grammar, JsonReaderTest,
    testing::Values(Case{"{}", true}, Case{"[]", true}, Case{" {\"a\": [1, -2.5e-3, null]}\n", true},
                    Case{"\"\\u00e9\\n\"", true}, Case{"\"\xc3\xa9\"", true},
                    Case{"{\"a\": 1,}", false}, Case{"[1, ]", false}, Case{"{\"a\": 1, \"a\": 2}", false},
                    Case{"\"\x01\"", false}, Case{"\"\xe9\"", false}, Case{"\"\xc0\xaf\"", false},
                    Case{"01", false}, Case{"1.", false}, Case{"nan", false}, Case{"inf", false},
                    Case{"{} {}", false}, Case{"\"\\x41\"", false}, Case{"\"abc", false},
                    Case{"\"\\ud800\"", false}, Case{"{\"a\" 1}", false}, Case{"", false}));

TEST(JsonReader, KeepsNumbersAsWrittenAndDecodesStrings)
{
    hostjson::Value v;
    ASSERT_TRUE(hostjson::Parse("{\"f\": 0.251, \"s\": \"a\\\"\\u00e9\", \"n\": null}", v));
    EXPECT_EQ(v["f"].kind, hostjson::Value::Number);
    EXPECT_EQ(v["f"].text, "0.251");
    EXPECT_EQ(v["s"].text, "a\"\xc3\xa9");
    EXPECT_TRUE(v.Has("n"));
    EXPECT_EQ(v["n"].kind, hostjson::Value::Null);
    EXPECT_FALSE(v.Has("missing"));
    EXPECT_EQ(v.Keys(), (std::vector<std::string>{"f", "s", "n"}));
}

} // namespace
