// Every fixture damaged: cut at every length, each byte patched to 0x00 and
// 0xFF, each length field one too short, one too long, below the header
// and huge. Whatever the bytes, the import ends with 0 or 1, the host sees
// only whole materials, the materials the file holds before the damage are
// built exactly as from the intact file, nothing stays held, and the chunk
// inspector tells the same outcome as the import.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "damage_support.h"
#include "support/fixtures.h"
#include "tools/chunks.h"

namespace {

class DamagedFixture : public ::testing::TestWithParam<vt::Fixture> {
protected:
    void SetUp() override
    {
        intact_ = dmg::Import(GetParam().bytes, {0, 0});
        ASSERT_EQ(intact_.problem, "");
    }

    // Entries that end at or before `offset`.
    size_t EntriesBefore(size_t offset) const
    {
        const std::vector<size_t> &ends = GetParam().entryEnds;
        return static_cast<size_t>(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= offset; }));
    }

    // The properties of every damaged import; `intactBefore` is where the
    // damage starts: what the file holds before it is built as from the
    // intact file.
    void CheckDamaged(const std::vector<uint8_t> &bytes, size_t intactBefore, size_t index, const std::string &what)
    {
        SCOPED_TRACE(what);
        const dmg::Seen seen = dmg::Import(bytes, dmg::kPlacements[index % 4]);
        EXPECT_EQ(seen.problem, "");
        if (intactBefore >= GetParam().readEnd) {
            // The reader never reaches the damage.
            EXPECT_EQ(seen.result, 1);
            EXPECT_EQ(seen.materials, intact_.materials);
        } else if (intactBefore >= 6) {
            const size_t kept = EntriesBefore(intactBefore);
            ASSERT_GE(seen.materials.size(), kept);
            for (size_t i = 0; i < kept; ++i)
                EXPECT_EQ(seen.materials[i], intact_.materials[i]) << "material " << i;
        }
        const chunks::Report report = chunks::Inspect(bytes.data(), bytes.size());
        EXPECT_EQ(report.readResult, seen.result) << "the inspector disagrees with the import";
        EXPECT_EQ(static_cast<size_t>(report.materialsBuilt), seen.materials.size())
            << "the inspector disagrees with the import";
    }

    dmg::Seen intact_;
};

TEST_P(DamagedFixture, IntactFileImportsWhole)
{
    const vt::Fixture &f = GetParam();
    EXPECT_EQ(intact_.result, 1);
    EXPECT_EQ(intact_.materials.size(), f.entryEnds.size());
    const chunks::Report report = chunks::Inspect(f.bytes.data(), f.bytes.size());
    EXPECT_TRUE(report.whole);
    EXPECT_EQ(report.readResult, 1);
    EXPECT_EQ(static_cast<size_t>(report.materialsBuilt), f.entryEnds.size());
}

TEST_P(DamagedFixture, EveryCutKeepsTheMaterialsBeforeIt)
{
    const vt::Fixture &f = GetParam();
    for (size_t n = 0; n < f.bytes.size(); ++n) {
        const std::vector<uint8_t> cut(f.bytes.begin(), f.bytes.begin() + static_cast<long>(n));
        SCOPED_TRACE("cut at " + std::to_string(n));
        const dmg::Seen seen = dmg::Import(cut, dmg::kPlacements[n % 4]);
        ASSERT_EQ(seen.problem, "");
        // A library cut anywhere fails; what lies wholly before the cut is
        // built, as from the intact file, with the same textures.
        const bool readsAll = n >= f.readEnd;
        EXPECT_EQ(seen.result, readsAll ? 1 : 0);
        ASSERT_EQ(seen.materials.size(), readsAll ? intact_.materials.size() : EntriesBefore(n));
        for (size_t i = 0; i < seen.materials.size(); ++i)
            EXPECT_EQ(seen.materials[i], intact_.materials[i]) << "material " << i;
        ASSERT_LE(seen.textures.size(), intact_.textures.size());
        for (size_t i = 0; i < seen.textures.size(); ++i)
            EXPECT_EQ(seen.textures[i], intact_.textures[i]) << "texture " << i;
        const chunks::Report report = chunks::Inspect(cut.data(), cut.size());
        EXPECT_EQ(report.readResult, seen.result);
        EXPECT_EQ(static_cast<size_t>(report.materialsBuilt), seen.materials.size());
        if (!readsAll) {
            EXPECT_FALSE(report.whole);
        }
        if (HasFailure())
            return; // the first broken cut is enough to look at
    }
}

TEST_P(DamagedFixture, EveryPatchedByteEndsWithWholeMaterials)
{
    const vt::Fixture &f = GetParam();
    size_t index = 0;
    for (size_t i = 0; i < f.bytes.size(); ++i) {
        for (const uint8_t value : {0x00, 0xFF}) {
            if (f.bytes[i] == value)
                continue;
            std::vector<uint8_t> patched = f.bytes;
            patched[i] = value;
            CheckDamaged(patched, i, index++, "byte " + std::to_string(i) + " = " + std::to_string(value));
            if (HasFailure())
                return;
        }
    }
}

TEST_P(DamagedFixture, EveryLengthFieldWrong)
{
    const vt::Fixture &f = GetParam();
    // The headers the reader meets in the intact file.
    const chunks::Report intact = chunks::Inspect(f.bytes.data(), f.bytes.size());
    size_t index = 0, headers = 0;
    for (const chunks::Line &line : intact.lines) {
        if (line.kind != chunks::LineKind::Chunk)
            continue;
        ++headers;
        const uint32_t l = line.length;
        for (const uint32_t wrong : {l - 1, l + 1, 5u, 0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            std::vector<uint8_t> patched = f.bytes;
            const size_t at = static_cast<size_t>(line.offset) + 2;
            for (int b = 0; b < 4; ++b)
                patched[at + b] = static_cast<uint8_t>(wrong >> (8 * b));
            CheckDamaged(patched, at, index++,
                         "length of the chunk at " + std::to_string(line.offset) + " = " + std::to_string(wrong));
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(headers, 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedFixture, ::testing::ValuesIn(vt::AllFixtures()),
                         [](const ::testing::TestParamInfo<vt::Fixture> &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
