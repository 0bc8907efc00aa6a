// The host keeps the texts of the floats it formatted lately; whatever it
// kept, every float still reads as its own shortest text.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "max.h"
#include "standin/model.h"

namespace {

std::string Shortest(float v)
{
    if (v == 0)
        return "0";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::vector<float> ManyValues()
{
    std::vector<float> values;
    for (int i = 0; i <= 255; ++i)
        values.push_back(static_cast<float>(i) * 0.003921569f); // colour bytes
    for (int i = -400; i <= 400; ++i)
        values.push_back(static_cast<float>(i) * 0.01f); // percentages
    // Bit patterns across the whole range, far more than the host keeps, so
    // that many of them take each other's place.
    for (uint32_t bits = 0x00000001u; bits < 0x7F800000u; bits += 0x0001FBD1u) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
        values.push_back(-f);
    }
    return values;
}

TEST(FormatFloat, EveryValueKeepsItsOwnTextWhateverCameBefore)
{
    const std::vector<float> values = ManyValues();
    ASSERT_GT(values.size(), 30000u);
    for (int round = 0; round < 2; ++round) {
        for (float v : values)
            ASSERT_EQ(standin::FormatFloat(v), Shortest(v)) << "round " << round;
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            ASSERT_EQ(standin::FormatFloat(*it), Shortest(*it)) << "backwards, round " << round;
    }
}

// The summary keeps four digits of the same values the JSON writes whole:
// what one of them kept is never taken for the other's.
TEST(FormatFloat, SummaryDigitsAndShortestTextsAreKeptApart)
{
    standin::Session &session = standin::NewSession();
    const float v = 128.0f / 255.0f;
    NewDefaultStdMat()->SetDiffuse(Color(v, v, v), 0);
    for (int round = 0; round < 2; ++round) {
        EXPECT_NE(standin::StateSummary(session, {}, {}).find("(0.502, 0.502, 0.502)"), std::string::npos);
        EXPECT_EQ(standin::FormatFloat(v), Shortest(v));
        EXPECT_NE(standin::StateJson(session, {}, {}).find("[0.5019608, 0.5019608, 0.5019608]"), std::string::npos);
    }
}

} // namespace
