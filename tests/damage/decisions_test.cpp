// What an import does with the damaged files whose handling is this
// importer's own choice (the README's "Damaged files"): lengths below the
// header, switches with a body, a first chunk that is no library but has a
// handler elsewhere, float leaves out of the integer range, SXP data longer
// than the file. Each case also holds the inspector to the same outcome.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "damage_support.h"
#include "support/chunk_writer.h"
#include "tools/chunks.h"

namespace {

using vt::ChunkWriter;

struct Decision {
    std::string name;
    std::vector<uint8_t> bytes;
    int result;
    std::vector<std::string> materials; // names, in order
    // Further checks on the host's materials; may be empty.
    std::function<void(const standin::Session &)> check;
    // A text the inspector's marks must hold ("" for a whole file).
    std::string mark;
};

std::ostream &operator<<(std::ostream &os, const Decision &d) { return os << d.name; }

// A library whose first entry FIRST is whole and whose second entry is
// written by `second`.
std::vector<uint8_t> AfterAWholeEntry(const std::function<void(ChunkWriter &)> &second)
{
    ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).name("FIRST").end();
    second(w);
    w.end();
    return w.data();
}

std::vector<uint8_t> OneEntry(const std::function<void(ChunkWriter &)> &body)
{
    ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF);
    body(w);
    w.end().end();
    return w.data();
}

const standin::MaterialState &Only(const standin::Session &s) { return *s.materials.at(0); }

std::vector<Decision> LengthsBelowTheHeader()
{
    std::vector<Decision> out;
    for (uint32_t l = 0; l < 6; ++l) {
        const std::string n = std::to_string(l);
        ChunkWriter lib;
        lib.begin(0x3DAA).begin(0xAFFF).name("X").end().endWithLength(l);
        out.push_back({"library length " + n, lib.data(), 0, {}, nullptr, "below 6"});
        out.push_back({"second entry length " + n,
                       AfterAWholeEntry([&](ChunkWriter &w) { w.begin(0xAFFF).name("SECOND").endWithLength(l); }), 0,
                       {"FIRST"}, nullptr, "below 6"});
        out.push_back({"leaf length " + n, AfterAWholeEntry([&](ChunkWriter &w) {
                           w.begin(0xAFFF).name("SECOND").begin(0xA020).begin(0x0011).rgb(1, 2, 3).endWithLength(l);
                           w.end().end();
                       }),
                       0, {"FIRST"}, nullptr, "below 6"});
        out.push_back({"skipped chunk length " + n, AfterAWholeEntry([&](ChunkWriter &w) {
                           w.begin(0xAFFF).name("SECOND").begin(0x0100).u32(0).endWithLength(l).end();
                       }),
                       0, {"FIRST"}, nullptr, "below 6"});
    }
    return out;
}

std::vector<Decision> OtherDecisions()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Decision> out;

    // A switch takes effect and its body is passed over as sub-chunks:
    // what it holds is not read, and its siblings are read as usual.
    out.push_back({"switch with a body",
                   OneEntry([](ChunkWriter &w) {
                       w.begin(0xA081).percent(0xA040, 90).name("INSIDE").end();
                       w.name("OUTSIDE");
                   }),
                   1, {"OUTSIDE"},
                   [](const standin::Session &s) {
                       EXPECT_EQ(Only(s).twoSided, 1);
                       EXPECT_EQ(Only(s).shininess, 0.5f); // the default 50, not the 90 inside the switch
                   },
                   ""});
    out.push_back({"switch whose body is no chunk", OneEntry([](ChunkWriter &w) { w.begin(0xA085).u16(0).end(); }), 0,
                   {}, nullptr, "file ends"});

    // A first chunk with a handler inside a library is read like one with
    // no handler: nothing of it, nothing after it.
    for (const uint16_t id : {0xAFFF, 0x3DFF, 0xA000, 0xA020, 0xA200, 0xA320}) {
        ChunkWriter w;
        w.begin(id).name("NOT READ").color(0xA020, 1, 2, 3).end();
        w.begin(0x3DAA).begin(0xAFFF).name("NOR THIS").end().end();
        out.push_back({"first chunk " + std::to_string(id), w.data(), 1, {},
                       [](const standin::Session &s) { EXPECT_EQ(s.redraws, 1); }, ""});
    }

    // Float leaves out of the integer range take the integer indefinite
    // value 0x80000000: colour bytes and percentages of 0.
    for (const float v : {1e10f, -1e10f, inf, -inf, nan}) {
        out.push_back({"float colour " + std::to_string(v), OneEntry([&](ChunkWriter &w) {
                           w.begin(0xA020).begin(0x0010).f32(v).f32(v).f32(0.5f).end().end();
                       }),
                       1, {""},
                       [](const standin::Session &s) {
                           ASSERT_TRUE(Only(s).diffuse.has_value());
                           EXPECT_EQ(Only(s).diffuse->r, 0.0f);
                           EXPECT_EQ(Only(s).diffuse->g, 0.0f);
                           EXPECT_EQ(Only(s).diffuse->b, 127 * 0.003921569f);
                       },
                       ""});
        out.push_back({"fraction " + std::to_string(v), OneEntry([&](ChunkWriter &w) {
                           w.begin(0xA040).f32Chunk(0x0031, v).end();
                           w.begin(0xA200).f32Chunk(0x0031, v).strChunk(0xA300, "A.TGA").end();
                       }),
                       1, {""},
                       [](const standin::Session &s) {
                           EXPECT_EQ(Only(s).shininess, 0.0f);
                           ASSERT_EQ(Only(s).maps.count(1), 1u);
                           EXPECT_EQ(Only(s).maps.at(1).amount, 0.0f);
                       },
                       ""});
    }
    // Floats the reader keeps as floats go to the host as read.
    out.push_back({"huge wire size", OneEntry([](ChunkWriter &w) { w.f32Chunk(0xA087, 1e30f); }), 1, {""},
                   [](const standin::Session &s) { EXPECT_EQ(Only(s).wireSize, 1e30f); }, ""});

    // SXP data longer than the file fails the read before anything is
    // allocated for it (the suite's import checks what the reader held).
    for (const uint32_t length : {0x100u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        out.push_back({"SXP length " + std::to_string(length), AfterAWholeEntry([&](ChunkWriter &w) {
                           w.begin(0xAFFF).begin(0xA320).u32(0x12345678).endWithLength(length).end();
                       }),
                       0, {"FIRST"}, nullptr, "SXP data"});
    }
    return out;
}

class Decisions : public ::testing::TestWithParam<Decision> {};

TEST_P(Decisions, ImportEndsAsDecided)
{
    const Decision &d = GetParam();
    const dmg::Seen seen = dmg::Import(d.bytes, {1, 1});
    EXPECT_EQ(seen.problem, "");
    EXPECT_EQ(seen.result, d.result);
    const standin::Session &s = standin::CurrentSession();
    std::vector<std::string> names;
    for (const auto &m : s.materials)
        names.push_back(m->name.data());
    EXPECT_EQ(names, d.materials);
    if (d.check && names.size() == d.materials.size())
        d.check(s);

    const chunks::Report report = chunks::Inspect(d.bytes.data(), d.bytes.size());
    EXPECT_EQ(report.readResult, d.result);
    EXPECT_EQ(static_cast<size_t>(report.materialsBuilt), d.materials.size());
    EXPECT_EQ(report.whole, d.result == 1 && d.mark.empty());
    if (!d.mark.empty()) {
        bool marked = false;
        for (const chunks::Line &l : report.lines)
            marked = marked || (l.kind != chunks::LineKind::Chunk && l.text.find(d.mark) != std::string::npos);
        EXPECT_TRUE(marked) << chunks::FormatReport(report, d.name);
    }
}

std::string CaseName(const ::testing::TestParamInfo<Decision> &info)
{
    std::string n;
    for (char c : info.param.name)
        n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(LengthBelowTheHeader, Decisions, ::testing::ValuesIn(LengthsBelowTheHeader()), CaseName);
INSTANTIATE_TEST_SUITE_P(Others, Decisions, ::testing::ValuesIn(OtherDecisions()), CaseName);

} // namespace
