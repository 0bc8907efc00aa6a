// Colours, percentages, switches, wire size, shading and the end-of-entry
// fix-ups.
#include <cmath>
#include <cstring>
#include <limits>

#include "reader_support.h"

namespace {

using rt::Outcome;
using rt::Read;
using rt::ReadEntry;
using rt::ReadResult;
using vt::ChunkWriter;

// Base of the fixtures below. Their tests write an entry's children through a lambda: ReadEntry
// gives back the captured entry for field checks, ReadResult only the result, where 0 means the
// read failed.
class Properties : public rt::ReaderTest {
protected:
    // A gamma table whose upper byte maps v to 255 - v; the low byte is noise.
    void GammaOn(int enable = 1)
    {
        // The switch is global state and this helper only ever sets it. Cases that expect
        // uncorrected colours need it to be 0 when their test starts.
        gammaMgr.enable = enable;
        // Inverting makes a corrected channel easy to tell from a raw one: 128 gives the entry
        // 0x7F7F, whose upper byte is 127, and 0 gives 0xFF7F, so 255. A reader that took the low
        // byte would return 127 for every channel.
        for (int v = 0; v < 256; ++v)
            gammaMgr.dispTable[v] = static_cast<unsigned short>(((255 - v) << 8) | 0x7F);
    }
};

// A colour leaf as written into a colour parent.
struct Leaf {
    // Selects which payload WriteLeaf uses: 0x0010 takes f, 0x0011 and 0x0012 take b, and with any
    // other id both arrays are ignored.
    uint16_t id;
    float f[3];
    uint8_t b[3];
};

// Also used for ids that are no colour, such as 0x0030 and 0x1234; the three bytes then never
// reach the file.
Leaf Bytes(uint16_t id, uint8_t r, uint8_t g, uint8_t b) { return Leaf{id, {0, 0, 0}, {r, g, b}}; }
Leaf Floats(float r, float g, float b) { return Leaf{0x0010, {r, g, b}, {0, 0, 0}}; }

// Turns one table row into a chunk. The id alone decides the form, so a Leaf with id 0x0010 built
// by Bytes would be written as three zero floats.
void WriteLeaf(ChunkWriter &w, const Leaf &l)
{
    if (l.id == 0x0010)
        w.begin(0x0010).f32(l.f[0]).f32(l.f[1]).f32(l.f[2]).end();
    else if (l.id == 0x0011 || l.id == 0x0012)
        w.rgbChunk(l.id, l.b[0], l.b[1], l.b[2]);
    else
        w.begin(l.id).u32(0x01020304).end();
}

// One row of the colour table: the leaves are written in vector order, which matters because the
// rules depend on which leaf comes last and on whether a linear one is present.
struct ColourCase {
    const char *what;
    std::vector<Leaf> leaves;
    bool gamma;
    // The stored colour after truncation and, where gamma is set, after the table lookup.
    RGB24 expected;
};

class Colours : public Properties, public ::testing::WithParamInterface<ColourCase> {};

// Runs each row under all three colour parents, one entry per parent, so the same rules are shown
// to hold for ambient, diffuse and specular.
TEST_P(Colours, FollowTheRules)
{
    const ColourCase &c = GetParam();
    if (c.gamma)
        GammaOn();
    for (uint16_t parent : {0xA010, 0xA020, 0xA030}) {
        const rt::CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
            w.begin(parent);
            for (const Leaf &l : c.leaves)
                WriteLeaf(w, l);
            w.end();
        });
        const RGB24 black{0, 0, 0};
        // All three fields are compared each time. The two whose parent was not written must still
        // be black, which catches a colour stored in the wrong field.
        EXPECT_EQ(e.record.ambient, parent == 0xA010 ? c.expected : black) << c.what;
        EXPECT_EQ(e.record.diffuse, parent == 0xA020 ? c.expected : black) << c.what;
        EXPECT_EQ(e.record.specular, parent == 0xA030 ? c.expected : black) << c.what;
    }
}

// These stand at namespace scope so that the lambdas in the percentage table, which capture
// nothing, can use them as well.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A linear leaf (0x0012) beats a byte leaf in either order and is never corrected; within one kind
// the last leaf wins. Floats are multiplied by 255, cut toward zero and reduced to the low byte:
// 0.7 gives 178, and 77 after gamma. 1.5 gives 382, or 0x17E, so 126 is stored; -0.5 gives -127,
// whose low byte is 129. Floats and bytes replace each other in file order.
INSTANTIATE_TEST_SUITE_P(
    Cases, Colours,
    ::testing::Values(
        ColourCase{"bytes", {Bytes(0x0011, 128, 64, 0)}, false, {128, 64, 0}},
        ColourCase{"bytes, gamma on", {Bytes(0x0011, 128, 64, 0)}, true, {127, 191, 255}},
        ColourCase{"linear then bytes", {Bytes(0x0012, 10, 20, 30), Bytes(0x0011, 200, 200, 200)}, false, {10, 20, 30}},
        ColourCase{"linear then bytes, gamma on",
                   {Bytes(0x0012, 10, 20, 30), Bytes(0x0011, 200, 200, 200)}, true, {10, 20, 30}},
        ColourCase{"bytes then linear", {Bytes(0x0011, 200, 200, 200), Bytes(0x0012, 10, 20, 30)}, false, {10, 20, 30}},
        ColourCase{"bytes then linear, gamma on",
                   {Bytes(0x0011, 200, 200, 200), Bytes(0x0012, 10, 20, 30)}, true, {10, 20, 30}},
        ColourCase{"two linear", {Bytes(0x0012, 1, 2, 3), Bytes(0x0012, 4, 5, 6)}, false, {4, 5, 6}},
        ColourCase{"two bytes", {Bytes(0x0011, 1, 2, 3), Bytes(0x0011, 4, 5, 6)}, false, {4, 5, 6}},
        ColourCase{"floats truncate", {Floats(0.7f, 0.5f, 1.0f)}, false, {178, 127, 255}},
        ColourCase{"floats wrap around", {Floats(1.5f, -0.5f, 0.0f)}, false, {126, 129, 0}},
        ColourCase{"floats, gamma on", {Floats(0.7f, 0.5f, 1.0f)}, true, {77, 128, 0}},
        ColourCase{"floats then bytes", {Floats(1.0f, 1.0f, 1.0f), Bytes(0x0011, 1, 2, 3)}, false, {1, 2, 3}},
        ColourCase{"bytes then floats", {Bytes(0x0011, 1, 2, 3), Floats(1.0f, 1.0f, 1.0f)}, false, {255, 255, 255}},
        ColourCase{"other children skipped", {Bytes(0x0030, 0, 0, 0), Bytes(0x0011, 7, 8, 9), Bytes(0x1234, 0, 0, 0)},
                   false, {7, 8, 9}},
        // Out of the int range, infinite or NaN: the integer indefinite
        // value 0x80000000, whose low byte is 0.
        ColourCase{"floats out of range", {Floats(1e10f, -1e10f, 1e9f)}, false, {0, 0, 0}},
        // 8421504 x 255 = 0x7FFFFF80 is in range; 8421505 x 255 is not.
        ColourCase{"floats at the range edge", {Floats(8421504.0f, -8421504.0f, 8421505.0f)}, false, {128, 128, 0}},
        // Products kept in double: in single precision these would round up
        // to 257 and 259.
        ColourCase{"floats just above 1",
                   {Floats(rt::FloatFromBits(0x3F810101), rt::FloatFromBits(0x3F820202), 1.0f)}, false, {0, 2, 255}},
        ColourCase{"infinite and NaN floats", {Floats(kInf, -kInf, kNaN)}, false, {0, 0, 0}}));

// Any non-zero switch word turns the correction on, also one whose low
// byte is 0, on every form of a colour that is corrected.
TEST_F(Properties, AnyNonZeroGammaSwitchIsOn)
{
    // The value 0x100 is the one that fails if the switch is tested as a byte; -1 fails if it is
    // tested as greater than zero.
    for (int enable : {2, 0x100, -1}) {
        GammaOn(enable);
        const rt::CapturedEntry e = ReadEntry([](ChunkWriter &w) {
            w.begin(0xA010).rgbChunk(0x0011, 128, 64, 0).end();
            w.begin(0xA020);
            WriteLeaf(w, Floats(0.7f, 0.5f, 1.0f));
            w.end();
            w.begin(0xA030).rgbChunk(0x0012, 10, 20, 30).end();
        });
        EXPECT_EQ(e.record.ambient, (RGB24{127, 191, 255})) << enable;
        EXPECT_EQ(e.record.diffuse, (RGB24{77, 128, 0})) << enable;
        // The linear leaf comes through unchanged although the correction is on.
        EXPECT_EQ(e.record.specular, (RGB24{10, 20, 30})) << enable;
    }
}

TEST_F(Properties, ColourParentWithoutAColourFails)
{
    for (uint16_t parent : {0xA010, 0xA020, 0xA030}) {
        // An empty parent and one that holds only other chunks fail alike. This differs from the
        // percentage parents, which accept a missing leaf and keep their field.
        EXPECT_EQ(ReadResult([&](ChunkWriter &w) { w.empty(parent); }), 0) << std::hex << parent;
        EXPECT_EQ(ReadResult([&](ChunkWriter &w) { w.begin(parent).i16Chunk(0x0030, 5).empty(0x1234).end(); }), 0)
            << std::hex << parent;
    }
}

TEST_F(Properties, ColourLeafShortOfItsPayloadFails)
{
    // Two of the three colour bytes are there, and in the next line two of the three floats. The
    // chunk lengths are consistent, so it is the leaf's own size that makes the read fail.
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.begin(0xA020).begin(0x0011).u8(1).u8(2).end().end(); }), 0);
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.begin(0xA020).begin(0x0010).f32(1).f32(1).end().end(); }), 0);
}

TEST_F(Properties, ColourLeafWithSubChunksAfterItsPayload)
{
    const rt::CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        // The inner chunk has the id of a valid colour leaf. Since the last byte leaf wins,
        // reading it as a sibling would give 9, 9, 9.
        w.begin(0xA020).begin(0x0011).rgb(1, 2, 3).rgbChunk(0x0011, 9, 9, 9).end().end();
    });
    EXPECT_EQ(e.record.diffuse, (RGB24{1, 2, 3})); // the nested leaf is skipped unread
}

// Pairs a parent chunk with the record field it fills. The member pointer lets one test body check
// six different fields.
struct PercentParent {
    uint16_t id;
    int16_t MaterialRecord::*field;
};

class PercentParents : public Properties, public ::testing::WithParamInterface<PercentParent> {};

TEST_P(PercentParents, WriteTheirField)
{
    const PercentParent &p = GetParam();
    // A shading chunk keeps the fix-ups from touching the fields.
    const rt::CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
        w.begin(p.id).i16Chunk(0x0030, 42).end();
        // The strength is written first and a shininess after it, so the case also shows that a
        // given strength of 42 is not replaced by one worked out from the shininess.
        if (p.id == 0xA041)
            w.percent(0xA040, 33);
    });
    EXPECT_EQ(e.record.*p.field, 42);
}

// Without a percentage leaf of its own (an empty body, or only children
// that are no percentage here: the map amount, the colour leaves, unknown
// chunks) a parent keeps its field, and the value another parent's leaf
// left behind does not reach it.
TEST_P(PercentParents, WithoutALeafKeepTheField)
{
    const PercentParent &p = GetParam();
    // The whole record is compared with the defaults, so a stray write to any field that
    // ExpectRecordEq covers is caught, not just one to the parent's own field.
    MaterialRecord expected = rt::DefaultRecord();
    // Comes from the 0xA053 chunk written first. When the parent under test is 0xA053 too, its
    // second, leafless chunk must leave the 17 in place.
    expected.reflectBlur = 17;
    const std::function<void(ChunkWriter &)> bodies[] = {
        [](ChunkWriter &) {},
        [](ChunkWriter &w) { w.i16Chunk(0xA252, 99).empty(0x1234); },
        [](ChunkWriter &w) { w.rgbChunk(0x0011, 1, 2, 3); },
        [](ChunkWriter &w) { w.rgbChunk(0x0012, 1, 2, 3); },
        [](ChunkWriter &w) { w.begin(0x0010).f32(0.5f).f32(0.5f).f32(0.5f).end(); },
    };
    for (const auto &body : bodies) {
        const rt::CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
            w.percent(0xA053, 17); // a register value that must not reach the field
            w.begin(p.id);
            body(w);
            w.end();
        });
        rt::ExpectRecordEq(expected, e.record);
        // The leafless parent does not touch the register either: the 99 in the 0xA252 chunk was
        // not taken for a percentage.
        EXPECT_EQ(readerScratch.lastPercent, 17);
    }
}

// Both tests of the fixture run for each of these rows, so a new percentage parent needs only a
// row here.
INSTANTIATE_TEST_SUITE_P(Fields, PercentParents,
                         ::testing::Values(PercentParent{0xA040, &MaterialRecord::shininess},
                                           PercentParent{0xA041, &MaterialRecord::shinStrength},
                                           PercentParent{0xA050, &MaterialRecord::transparency},
                                           PercentParent{0xA052, &MaterialRecord::falloff},
                                           PercentParent{0xA053, &MaterialRecord::reflectBlur},
                                           PercentParent{0xA084, &MaterialRecord::selfIllum}));

// One row of the percentage table: a function that writes the children of the parent, and the
// value that must end up in the field.
struct PercentLeaves {
    const char *what;
    std::function<void(ChunkWriter &)> leaves;
    int16_t expected;
};

class Percentages : public Properties, public ::testing::WithParamInterface<PercentLeaves> {};

// Uses the transparency parent because its value is stored as read here. Falloff would lose its
// sign in the fix-ups, and a strength of 255 would be replaced.
TEST_P(Percentages, LastLeafWins)
{
    const rt::CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(0xA050);
        GetParam().leaves(w);
        w.end();
    });
    EXPECT_EQ(e.record.transparency, GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Percentages,
    ::testing::Values(
        PercentLeaves{"integer", [](ChunkWriter &w) { w.i16Chunk(0x0030, 30); }, 30},
        PercentLeaves{"negative, unclamped", [](ChunkWriter &w) { w.i16Chunk(0x0030, -5); }, -5},
        PercentLeaves{"above 100, unclamped", [](ChunkWriter &w) { w.i16Chunk(0x0030, 250); }, 250},
        PercentLeaves{"two integers", [](ChunkWriter &w) { w.i16Chunk(0x0030, 30).i16Chunk(0x0030, 60); }, 60},
        PercentLeaves{"fraction 0.29", [](ChunkWriter &w) { w.f32Chunk(0x0031, 0.29f); }, 28},
        PercentLeaves{"fraction 0.57", [](ChunkWriter &w) { w.f32Chunk(0x0031, 0.57f); }, 56},
        PercentLeaves{"fraction 0.5", [](ChunkWriter &w) { w.f32Chunk(0x0031, 0.5f); }, 50},
        PercentLeaves{"fraction -0.255", [](ChunkWriter &w) { w.f32Chunk(0x0031, -0.255f); }, -25},
        PercentLeaves{"fraction keeps the low 16 bits", [](ChunkWriter &w) { w.f32Chunk(0x0031, 400.0f); }, -25536},
        PercentLeaves{"fraction out of range", [](ChunkWriter &w) { w.f32Chunk(0x0031, 1e30f); }, 0},
        PercentLeaves{"fraction below the range", [](ChunkWriter &w) { w.f32Chunk(0x0031, -1e30f); }, 0},
        PercentLeaves{"fraction infinite", [](ChunkWriter &w) { w.f32Chunk(0x0031, kInf); }, 0},
        PercentLeaves{"fraction NaN", [](ChunkWriter &w) { w.f32Chunk(0x0031, kNaN); }, 0},
        PercentLeaves{"fraction then integer", [](ChunkWriter &w) { w.f32Chunk(0x0031, 0.1f).i16Chunk(0x0030, 7); }, 7},
        PercentLeaves{"integer then fraction", [](ChunkWriter &w) { w.i16Chunk(0x0030, 7).f32Chunk(0x0031, 0.1f); }, 10},
        PercentLeaves{"amount chunk skipped", [](ChunkWriter &w) { w.i16Chunk(0x0030, 30).i16Chunk(0xA252, 90); }, 30},
        PercentLeaves{"other chunks skipped",
                      [](ChunkWriter &w) { w.i16Chunk(0x1234, 1).i16Chunk(0x0030, 44).rgbChunk(0x0011, 1, 1, 1); },
                      44},
        PercentLeaves{"leaf with sub-chunks",
                      [](ChunkWriter &w) { w.begin(0x0030).i16(12).i16Chunk(0x0030, 99).end(); }, 12}));

TEST_F(Properties, PercentLeafShortOfItsPayloadFails)
{
    // One byte of a two-byte integer, then two bytes of a four-byte float.
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.begin(0xA050).begin(0x0030).u8(1).end().end(); }), 0);
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.begin(0xA050).begin(0x0031).u16(1).end().end(); }), 0);
}

TEST_F(Properties, SelfIlluminationSwitchAndPercentageInFileOrder)
{
    // The switch 0xA080 does two things: it sets the flag and stores 100 as the percentage. Coming
    // second, it overwrites the 40.
    const rt::CapturedEntry before = ReadEntry([](ChunkWriter &w) { w.percent(0xA084, 40).empty(0xA080); });
    EXPECT_EQ(before.record.selfIllum, 100);
    EXPECT_EQ(before.record.flags, static_cast<uint32_t>(MF_SELF_ILLUM));
    const rt::CapturedEntry after = ReadEntry([](ChunkWriter &w) { w.empty(0xA080).percent(0xA084, 40); });
    // In this order the percentage replaces the 100, while the flag set by the switch stays.
    EXPECT_EQ(after.record.selfIllum, 40);
    EXPECT_EQ(after.record.flags, static_cast<uint32_t>(MF_SELF_ILLUM));
}

// A switch chunk and the full expected value of both flag words, so a bit set in the wrong word or
// an extra bit fails too.
struct SwitchCase {
    uint16_t id;
    uint32_t flags;
    int16_t optionFlags;
};

class Switches : public Properties, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, SetTheirBit)
{
    // The switch is written twice. Setting a bit again changes nothing, whereas toggling would
    // clear it and adding would carry into the next bit.
    const rt::CapturedEntry e = ReadEntry([](ChunkWriter &w) { w.empty(GetParam().id).empty(GetParam().id); });
    EXPECT_EQ(e.record.flags, GetParam().flags);
    EXPECT_EQ(e.record.optionFlags, GetParam().optionFlags);
}

// The last two rows go to optionFlags, as bits 1 and 2, and leave flags at 0.
INSTANTIATE_TEST_SUITE_P(Identifiers, Switches,
                         ::testing::Values(SwitchCase{0xA080, MF_SELF_ILLUM, 0}, SwitchCase{0xA081, MF_TWO_SIDED, 0},
                                           SwitchCase{0xA082, 0, 0}, // decal: consumed by the fix-ups
                                           SwitchCase{0xA083, MF_ADDITIVE, 0}, SwitchCase{0xA085, MF_WIRE, 0},
                                           SwitchCase{0xA086, MF_SUPERSAMPLE, 0}, SwitchCase{0xA088, MF_FACE_MAP, 0},
                                           SwitchCase{0xA08A, MF_FALLOFF_IN, 0}, SwitchCase{0xA08C, MF_SOFTEN, 0},
                                           SwitchCase{0xA08E, MF_WIRE_ABS, 0}, SwitchCase{0xA240, 0, 1},
                                           SwitchCase{0xA250, 0, 2}));

TEST_F(Properties, AllSwitchesTogether)
{
    const rt::CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        // Leaves out 0xA082, which ends with no bit in either word.
        for (uint16_t id : {0xA080, 0xA081, 0xA083, 0xA085, 0xA086, 0xA088, 0xA08A, 0xA08C, 0xA08E, 0xA240, 0xA250})
            w.empty(id);
    });
    EXPECT_EQ(e.record.flags, static_cast<uint32_t>(MF_SELF_ILLUM | MF_TWO_SIDED | MF_ADDITIVE | MF_WIRE |
                                                     MF_SUPERSAMPLE | MF_FACE_MAP | MF_FALLOFF_IN | MF_SOFTEN |
                                                     MF_WIRE_ABS));
    // Bit 1 from 0xA240 and bit 2 from 0xA250.
    EXPECT_EQ(e.record.optionFlags, 3);
}

TEST_F(Properties, WireSizeAndShading)
{
    const rt::CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        // Each chunk is given twice and the last one wins. The shading is stored without a range
        // check, so -7 stays as it is.
        w.f32Chunk(0xA087, 2.5f).f32Chunk(0xA087, 4.25f).i16Chunk(0xA100, 2).i16Chunk(0xA100, -7);
    });
    EXPECT_EQ(e.record.wireSize, 4.25f);
    EXPECT_EQ(e.record.shading, -7);
    // Two of four bytes for the wire size, then one of two for the shading: a short payload fails
    // the read instead of leaving the default.
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.begin(0xA087).u16(0).end(); }), 0);
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.begin(0xA100).u8(0).end(); }), 0);
}

// A shading or wire size chunk whose body goes on after its payload: the
// sub-chunks there are passed over unread, and the entry's next child is
// still read as one.
TEST_F(Properties, SubChunksAfterShadingOrWireSizeArePassedOver)
{
    // The chunk under test and the change it should make to a default record.
    struct Case {
        const char *what;
        std::function<void(ChunkWriter &)> chunk;
        std::function<void(MaterialRecord &)> expect; // applied to the defaults
    };
    // Each nested chunk would leave a trace if it were read: 0xA081 would add MF_TWO_SIDED and the
    // percentage would set the shininess to 90. The first case expects no change because 3 is
    // already the default shading.
    const Case cases[] = {
        {"shading", [](ChunkWriter &w) { w.begin(0xA100).i16(3).empty(0xA081).end(); }, [](MaterialRecord &) {}},
        {"shading 2, a percentage inside",
         [](ChunkWriter &w) { w.begin(0xA100).i16(2).percent(0xA040, 90).end(); },
         [](MaterialRecord &r) { r.shading = 2; }},
        {"wire size", [](ChunkWriter &w) { w.begin(0xA087).f32(3.0f).empty(0xA081).end(); },
         [](MaterialRecord &r) { r.wireSize = 3.0f; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const rt::CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
            w.name("M");
            c.chunk(w);
            // A switch right after the chunk under test. MF_WIRE shows up only if the reader moved
            // on to the exact end of that chunk.
            w.empty(0xA085);
        });
        MaterialRecord expected = rt::DefaultRecord();
        std::strcpy(expected.name, "M");
        expected.flags = MF_WIRE;
        c.expect(expected);
        rt::ExpectRecordEq(expected, e.record);
    }
}

TEST_F(Properties, WireFrameShadingFixUp)
{
    const rt::CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        // Shading 0 is turned into shading 1 with the wire and two-sided flags, and the three
        // percentages are cleared. They come after the shading chunk here, so the fix-up has to
        // run at the end of the entry, not when the shading is read.
        w.i16Chunk(0xA100, 0).percent(0xA040, 80).percent(0xA041, 40).percent(0xA050, 30);
    });
    EXPECT_EQ(e.record.shading, 1);
    EXPECT_EQ(e.record.flags, static_cast<uint32_t>(MF_WIRE | MF_TWO_SIDED));
    EXPECT_EQ(e.record.shininess, 0);
    EXPECT_EQ(e.record.shinStrength, 0);
    EXPECT_EQ(e.record.transparency, 0);
}

TEST_F(Properties, NegativeFalloffFixUp)
{
    struct Case {
        int16_t falloff;
        int16_t expected;
        uint32_t flags;
    };
    // A negative falloff is stored as its absolute value and its sign becomes MF_FALLOFF_IN: -40
    // gives 40 and the flag. -32768 has no positive counterpart in 16 bits, so it is held at
    // 32767.
    for (const Case c : {Case{-40, 40, MF_FALLOFF_IN}, Case{40, 40, 0}, Case{0, 0, 0},
                         Case{-32767, 32767, MF_FALLOFF_IN},
                         Case{-32768, 32767, MF_FALLOFF_IN}}) // never negative afterwards
    {
        const rt::CapturedEntry e = ReadEntry([&](ChunkWriter &w) { w.percent(0xA052, c.falloff); });
        EXPECT_EQ(e.record.falloff, c.expected) << c.falloff;
        EXPECT_EQ(e.record.flags, c.flags) << c.falloff;
    }
}

// A shininess and the strength expected to be worked out from it.
struct StrengthCase {
    int16_t shininess;
    int16_t strength;
};

class ShininessStrength : public Properties, public ::testing::WithParamInterface<StrengthCase> {};

TEST_P(ShininessStrength, ComesFromTheShininessWhenMissing)
{
    // No strength chunk at all; the read after it writes 255 outright. Both must give the same
    // result, since 255 stands for a strength that was not given.
    const rt::CapturedEntry missing = ReadEntry([](ChunkWriter &w) { w.percent(0xA040, GetParam().shininess); });
    EXPECT_EQ(missing.record.shinStrength, GetParam().strength);
    const rt::CapturedEntry explicit255 =
        ReadEntry([](ChunkWriter &w) { w.percent(0xA041, 255).percent(0xA040, GetParam().shininess); });
    EXPECT_EQ(explicit255.record.shinStrength, GetParam().strength);
}

// The expected values follow 100 * sin(shininess * 0.01 * 1.5707) + 0.5, cut toward zero. For 39
// the sine term is 57.497, so 57.997 becomes 57; with a full pi/2 it would be 57.5005 and end as
// 58. Cutting after adding a half treats signs differently: 50 gives 71 but -50 gives -70. The
// large values multiply a tiny error in the constants until it shows.
INSTANTIATE_TEST_SUITE_P(Table, ShininessStrength,
                         ::testing::Values(StrengthCase{0, 0}, StrengthCase{10, 16}, StrengthCase{25, 38},
                                           StrengthCase{50, 71}, StrengthCase{75, 92}, StrengthCase{90, 99},
                                           StrengthCase{100, 100}, StrengthCase{-50, -70},
                                           // 1.5707 rather than pi/2, and 0.01 in single precision:
                                           StrengthCase{39, 57}, StrengthCase{239, -56},
                                           StrengthCase{-31432, 45}, StrengthCase{-29171, 47}));

// Only 255 means that no strength was given: every other value, above it
// too, is kept.
TEST_F(Properties, GivenShininessStrengthIsKept)
{
    // A shininess of 90 would give a strength of 99, which is not in this list, so a replaced
    // value cannot go unnoticed.
    for (const int16_t strength : {40, 0, -1, 254, 256, 300, 32767}) {
        const rt::CapturedEntry e =
            ReadEntry([&](ChunkWriter &w) { w.percent(0xA041, strength).percent(0xA040, 90); });
        EXPECT_EQ(e.record.shinStrength, strength);
    }
}

// The registers keep their values from one entry and one read to the next,
// and a parent uses one only after a leaf of its own.
TEST_F(Properties, RegistersPersistButLeftoversAreNeverUsed)
{
    ChunkWriter w;
    w.begin(0x3DAA);
    // Fills the registers: 42 as the percentage, 1, 2, 3 as the linear colour and 4, 5, 6 as the
    // byte colour.
    w.begin(0xAFFF).percent(0xA050, 42).begin(0xA010).rgbChunk(0x0012, 1, 2, 3).end().color(0xA020, 4, 5, 6).end();
    // Two percentage parents without a leaf, then a byte colour. As a linear colour beats a byte
    // one, a leftover linear value would show up in the specular field.
    w.begin(0xAFFF).empty(0xA050).begin(0xA053).i16Chunk(0xA252, 9).end().color(0xA030, 7, 8, 9).end();
    w.end();
    const Outcome o = Read(w);
    EXPECT_EQ(o.result, 1);
    ASSERT_EQ(o.entries.size(), 2u);
    EXPECT_EQ(o.entries[0].record.transparency, 42);
    // The field starts from its default in each entry; 42 here would mean the register had been
    // used.
    EXPECT_EQ(o.entries[1].record.transparency, 0);
    EXPECT_EQ(o.entries[1].record.reflectBlur, 0);
    // The byte colour, not the linear one read in the entry before.
    EXPECT_EQ(o.entries[1].record.specular, (RGB24{7, 8, 9}));
    // Still the value from the first entry: the 9 in the 0xA252 chunk did not reach the register.
    EXPECT_EQ(readerScratch.lastPercent, 42);
    EXPECT_EQ(readerScratch.lastLinearColor, (RGB24{1, 2, 3}));

    // A second read: the registers still hold the values, the parents still
    // take none of them.
    const Outcome next = Read(rt::OneEntry([](ChunkWriter &e) { e.empty(0xA040).begin(0xA020).empty(0x1234).end(); }));
    // The empty 0xA040 is accepted, but the 0xA020 without a colour fails the read even though
    // both colour registers hold one from before.
    EXPECT_EQ(next.result, 0);
    EXPECT_EQ(readerScratch.lastPercent, 42);
    EXPECT_EQ(readerScratch.lastColor, (RGB24{7, 8, 9}));
}

} // namespace
