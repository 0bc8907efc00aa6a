// Map channels, mask channels, map parameters, SXP data, the automatic
// reflection settings and the decal pass.
#include <cstring>
#include <functional>

#include "reader/stream.h"
#include "reader_support.h"

namespace {

using rt::CapturedEntry;
using rt::FloatFromBits;
using rt::Outcome;
using rt::Read;
using rt::ReadEntry;
using rt::ReadResult;
using vt::ChunkWriter;

// Base of the fixtures below. The parameterized ones add a table of cases to it, so plain tests
// and table tests run with the same set-up from rt::ReaderTest.
class Maps : public rt::ReaderTest {};

// One channel identifier with the slot it must reach, and whether its parameters belong to the
// slot's mask half or its map half.
struct ChannelCase {
    uint16_t id;
    int slot;
    bool mask;
};

class Channels : public Maps, public ::testing::WithParamInterface<ChannelCase> {};

// A channel's presence alone is enough to make and enable its slot. With no children to read, the
// slot must show the amount 100 and the defaults of both halves, also when a mask channel made it.
TEST_P(Channels, EmptyBodyCreatesTheSlotWithItsDefaults)
{
    const ChannelCase &c = GetParam();
    const CapturedEntry e = ReadEntry([&](ChunkWriter &w) { w.empty(c.id); });
    // Every slot is looked at, not just the expected one, so an identifier that lands in the wrong
    // slot or makes a second one is caught.
    for (int s = 0; s < kSlotCount; ++s)
        EXPECT_EQ(e.slots[s].has_value(), s == c.slot) << "slot " << s;
    // This must be an assertion that ends the test: the lines below dereference the optional,
    // which is undefined when the slot is missing.
    ASSERT_TRUE(e.slots[c.slot].has_value());
    const rt::CapturedSlot &slot = *e.slots[c.slot];
    EXPECT_EQ(slot.enabled, 1);
    EXPECT_EQ(slot.amount, 100);
    // The second argument of DefaultParams picks the half, 0 for the map and 1 for the mask. Both
    // halves are compared whichever channel made the slot.
    rt::ExpectParamsEq(rt::DefaultParams(c.slot, 0), slot.map.params);
    rt::ExpectParamsEq(rt::DefaultParams(c.slot, 1), slot.mask.params);
    EXPECT_FALSE(slot.map.sxp.has_value());
    EXPECT_FALSE(slot.mask.sxp.has_value());
}

// Both halves have the same type, so a reader given the wrong half would still store everything
// without complaint. The test therefore checks the half written and the half that must stay
// untouched.
TEST_P(Channels, ParametersGoToTheMapOrTheMask)
{
    const ChannelCase &c = GetParam();
    const CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
        w.begin(c.id).strChunk(0xA300, "WOOD.TGA").f32Chunk(0xA354, 2.0f).end();
    });
    ASSERT_TRUE(e.slots[c.slot].has_value());
    // For 0xA342, a mask case, written is the mask of slot 2 and other is its map. For 0xA210 the
    // two change places on the same slot.
    const MapParams &written = c.mask ? e.slots[c.slot]->mask.params : e.slots[c.slot]->map.params;
    const MapParams &other = c.mask ? e.slots[c.slot]->map.params : e.slots[c.slot]->mask.params;
    EXPECT_STREQ(written.fileName, "WOOD.TGA");
    EXPECT_EQ(written.uScale, 2.0f);
    // The index is turned round on purpose: the untouched half is the map (0) for a mask channel
    // and the mask (1) for a map channel.
    rt::ExpectParamsEq(rt::DefaultParams(c.slot, c.mask ? 0 : 1), other);
}

// Eight map channels and then eight mask channels, each group covering slots 0 to 7. Identifiers
// do not rise with the slots, so no slot can be worked out from one: among the masks, 0xA348 is
// slot 4 while the lower 0xA346 is slot 5.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, Channels,
    ::testing::Values(ChannelCase{0xA200, 0, false}, ChannelCase{0xA33A, 1, false}, ChannelCase{0xA210, 2, false},
                      ChannelCase{0xA230, 3, false}, ChannelCase{0xA204, 4, false}, ChannelCase{0xA33C, 5, false},
                      ChannelCase{0xA33D, 6, false}, ChannelCase{0xA220, 7, false}, ChannelCase{0xA33E, 0, true},
                      ChannelCase{0xA340, 1, true}, ChannelCase{0xA342, 2, true}, ChannelCase{0xA344, 3, true},
                      ChannelCase{0xA348, 4, true}, ChannelCase{0xA346, 5, true}, ChannelCase{0xA34A, 6, true},
                      ChannelCase{0xA34C, 7, true}));

// A channel that comes again adds to the slot it finds instead of starting a new one. If the third
// chunk reset slot 2, the file name A.TGA and the mask's M.TGA would be lost when vScale is set to
// 3.
TEST_F(Maps, ChannelsOfOneSlotShareIt)
{
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(0xA210).strChunk(0xA300, "A.TGA").end();
        w.begin(0xA342).strChunk(0xA300, "M.TGA").end();
        w.begin(0xA210).f32Chunk(0xA356, 3.0f).end();
    });
    ASSERT_TRUE(e.slots[2].has_value());
    EXPECT_STREQ(e.slots[2]->map.params.fileName, "A.TGA");
    EXPECT_EQ(e.slots[2]->map.params.vScale, 3.0f);
    EXPECT_STREQ(e.slots[2]->mask.params.fileName, "M.TGA");
}

// One percentage leaf inside one channel, and the amount the slot must end up with.
struct AmountCase {
    uint16_t channel;
    uint16_t leaf;
    float value; // an int16 for 0x0030 and 0xA252
    // Kept wider than the leaf and signed, since amounts are not limited below: -300 in channel
    // 0xA200 stays -300.
    int32_t amount;
};

class Amounts : public Maps, public ::testing::WithParamInterface<AmountCase> {};

// In channel 0xA230 the leaves 0x0030 and 0x0031 are raised: a percentage up to 20 is multiplied
// by four and anything above becomes 100. So 20 gives 80, but 21 gives 100 and not 84, and -3
// gives -12. Leaf 0xA252 is stored as it stands in that channel too, and the other channels in the
// table raise nothing.
TEST_P(Amounts, FollowTheBumpRule)
{
    const AmountCase &c = GetParam();
    const CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
        w.begin(c.channel);
        // Leaf 0x0031 carries a float fraction, where 0.05 means 5 percent. The other two leaves
        // carry an int16 percentage, so the table's float is converted before it is written.
        if (c.leaf == 0x0031)
            w.f32Chunk(0x0031, c.value);
        else
            w.i16Chunk(c.leaf, static_cast<int16_t>(c.value));
        w.end();
    });
    // The slot is worked out here for the channels in the table, with 0xA200 as the fallback. A
    // row for another channel needs its own branch, or slot 0 would be checked in its place.
    const int slot = c.channel == 0xA230 ? 3 : c.channel == 0xA220 ? 7 : 0;
    ASSERT_TRUE(e.slots[slot].has_value());
    EXPECT_EQ(e.slots[slot]->amount, c.amount);
}

// The fraction 0.57 shows how the conversion rounds. As a float it lies just under 0.57, so a
// hundred times it is about 56.9999993, which is cut to 56. A product rounded to float first would
// be exactly 57. The 0.05 row joins both steps: 5 percent, then four times that, gives 20.
INSTANTIATE_TEST_SUITE_P(
    Table, Amounts,
    ::testing::Values(AmountCase{0xA230, 0x0030, 5, 20}, AmountCase{0xA230, 0x0030, 20, 80},
                      AmountCase{0xA230, 0x0030, 21, 100}, AmountCase{0xA230, 0x0030, 90, 100},
                      AmountCase{0xA230, 0x0030, -3, -12}, AmountCase{0xA230, 0x0031, 0.05f, 20},
                      AmountCase{0xA230, 0x0031, 0.5f, 100}, AmountCase{0xA230, 0xA252, 90, 90},
                      AmountCase{0xA230, 0xA252, 5, 5}, AmountCase{0xA200, 0x0030, 5, 5},
                      AmountCase{0xA200, 0x0030, 20, 20}, AmountCase{0xA200, 0x0030, 21, 21},
                      AmountCase{0xA200, 0x0030, 90, 90}, AmountCase{0xA200, 0x0030, -300, -300},
                      AmountCase{0xA200, 0x0031, 0.57f, 56}, AmountCase{0xA200, 0xA252, 90, 90},
                      AmountCase{0xA220, 0x0030, 21, 21}));

// All three percentage leaves write the same amount, so file order decides and no kind of leaf
// outranks another: 30, then 60, then 0.25 as 25 percent. Slot 0 does not follow the bump rule, so
// 25 is stored unchanged.
TEST_F(Maps, LastPercentageOfAChannelWins)
{
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(0xA200).i16Chunk(0x0030, 30).i16Chunk(0xA252, 60).f32Chunk(0x0031, 0.25f).end();
    });
    EXPECT_EQ(e.slots[0]->amount, 25);
}

// The registers a channel's children leave for what the reader reads next:
// the last percentage leaf's value and the last string's limit, whether
// the children come in the order a library writes them or another.
TEST_F(Maps, ChannelLeavesTheLastPercentageAndStringLimit)
{
    // The first body has the percentage before the string, the second has it last, and the third
    // gives the file name a sub-chunk of its own. All three must leave the same registers behind.
    const std::function<void(ChunkWriter &)> bodies[] = {
        [](ChunkWriter &w) { w.i16Chunk(0x0030, 40).strChunk(0xA300, "WOOD.TGA").u16Chunk(0xA351, 2); },
        [](ChunkWriter &w) { w.strChunk(0xA300, "WOOD.TGA").f32Chunk(0xA354, 2.0f).i16Chunk(0x0030, 40); },
        [](ChunkWriter &w) { w.i16Chunk(0x0030, 40).begin(0xA300).str("WOOD.TGA").empty(0x1234).end(); },
    };
    for (const auto &body : bodies) {
        // Both registers are set to values that no body leaves, so what an earlier round stored
        // cannot make this one pass.
        readerScratch.lastPercent = -1;
        readerScratch.stringLimit = 0;
        const CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
            w.begin(0xA200);
            body(w);
            w.end();
        });
        ASSERT_TRUE(e.slots[0].has_value());
        EXPECT_EQ(e.slots[0]->amount, 40);
        EXPECT_STREQ(e.slots[0]->map.params.fileName, "WOOD.TGA");
        EXPECT_EQ(readerScratch.lastPercent, 40);
        // The expected limit is taken from the chunk table itself, so this keeps agreeing with the
        // reader if the entry for 0xA300 changes.
        EXPECT_EQ(readerScratch.stringLimit, FindChunk(0xA300)->stringLimit);
    }
}

// The three leaves that set an amount in a map channel must do nothing here, neither to the slot's
// amount nor to the register for the last percentage. The channel still makes and enables its
// slot.
TEST_F(Maps, PercentagesInAMaskAreSkipped)
{
    // Taken before the read and compared afterwards, since the register may hold anything an
    // earlier read left in it.
    const int16_t before = readerScratch.lastPercent;
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(0xA33E).i16Chunk(0x0030, 50).f32Chunk(0x0031, 0.5f).i16Chunk(0xA252, 7).end();
    });
    ASSERT_TRUE(e.slots[0].has_value());
    EXPECT_EQ(e.slots[0]->enabled, 1);
    EXPECT_EQ(e.slots[0]->amount, 100);
    EXPECT_EQ(readerScratch.lastPercent, before);
    rt::ExpectParamsEq(rt::DefaultParams(0, 1), e.slots[0]->mask.params);
}

// One way of writing parameters, paired with the change it must make to a default MapParams.
// Stating the result as a change means that each field not named is checked against its default.
struct ParamCase {
    const char *what;
    std::function<void(ChunkWriter &)> chunk;
    std::function<void(MapParams &)> expect; // applied to the defaults
};

class Parameters : public Maps, public ::testing::WithParamInterface<ParamCase> {};

// Each case runs twice, once through the map channel and once through the mask channel of slot 4,
// because both halves take the same parameters.
TEST_P(Parameters, AreStored)
{
    for (const uint16_t channel : {0xA204, 0xA348}) {
        const CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
            w.begin(channel);
            GetParam().chunk(w);
            w.end();
        });
        ASSERT_TRUE(e.slots[4].has_value());
        const bool mask = channel == 0xA348;
        // The bool serves as the half's index, false for the map and true for the mask, as
        // DefaultParams counts them.
        MapParams expected = rt::DefaultParams(4, mask);
        GetParam().expect(expected);
        // The trace names the case when a comparison inside the helper fails, where the channel's
        // body would otherwise not be known.
        SCOPED_TRACE(GetParam().what);
        rt::ExpectParamsEq(expected, mask ? e.slots[4]->mask.params : e.slots[4]->map.params);
    }
}

// A name may have at most 12 characters here. A chunk that comes again replaces the earlier value,
// even with an empty name. The older tiling chunk 0xA350 adds 0x0010 when bit 0x0001 is set, so
// 0x0001 becomes 0x0011 while 0x0202 stays. Chunk 0xA351 stores its word as it is and clears what
// 0xA350 left. In the last case the nested 0xA356 is passed over, so vScale keeps its default
// rather than 9.
INSTANTIATE_TEST_SUITE_P(
    Chunks, Parameters,
    ::testing::Values(
        ParamCase{"file name", [](ChunkWriter &w) { w.strChunk(0xA300, "BRICK.TGA"); },
                  [](MapParams &p) { std::strcpy(p.fileName, "BRICK.TGA"); }},
        ParamCase{"file name of 12", [](ChunkWriter &w) { w.strChunk(0xA300, "ABCDEFGH.TGA"); },
                  [](MapParams &p) { std::strcpy(p.fileName, "ABCDEFGH.TGA"); }},
        ParamCase{"file name of 1", [](ChunkWriter &w) { w.strChunk(0xA300, "A"); },
                  [](MapParams &p) { std::strcpy(p.fileName, "A"); }},
        ParamCase{"file name of 2", [](ChunkWriter &w) { w.strChunk(0xA300, "AB"); },
                  [](MapParams &p) { std::strcpy(p.fileName, "AB"); }},
        ParamCase{"empty file name replaces one",
                  [](ChunkWriter &w) { w.strChunk(0xA300, "FIRST.TGA").strChunk(0xA300, ""); },
                  [](MapParams &p) { p.fileName[0] = '\0'; }},
        ParamCase{"file name, last wins",
                  [](ChunkWriter &w) { w.strChunk(0xA300, "FIRST.TGA").strChunk(0xA300, "B.GIF"); },
                  [](MapParams &p) { std::strcpy(p.fileName, "B.GIF"); }},
        ParamCase{"tiling", [](ChunkWriter &w) { w.u16Chunk(0xA351, 0x0001); }, [](MapParams &p) { p.tiling = 0x0001; }},
        ParamCase{"tiling, all bits", [](ChunkWriter &w) { w.u16Chunk(0xA351, 0xFFFF); },
                  [](MapParams &p) { p.tiling = 0xFFFF; }},
        ParamCase{"older tiling with decal", [](ChunkWriter &w) { w.u16Chunk(0xA350, 0x0001); },
                  [](MapParams &p) { p.tiling = 0x0011; }},
        ParamCase{"older tiling without decal", [](ChunkWriter &w) { w.u16Chunk(0xA350, 0x0202); },
                  [](MapParams &p) { p.tiling = 0x0202; }},
        ParamCase{"tiling replaced", [](ChunkWriter &w) { w.u16Chunk(0xA350, 0x0001).u16Chunk(0xA351, 0x0008); },
                  [](MapParams &p) { p.tiling = 0x0008; }},
        ParamCase{"blur", [](ChunkWriter &w) { w.f32Chunk(0xA353, 0.25f); }, [](MapParams &p) { p.blur = 0.25f; }},
        ParamCase{"blur, unclamped", [](ChunkWriter &w) { w.f32Chunk(0xA353, 7.0f); }, [](MapParams &p) { p.blur = 7.0f; }},
        ParamCase{"scales and offsets",
                  [](ChunkWriter &w) {
                      // Negative and fractional values must come through unchanged. The four
                      // values differ, so two exchanged fields would show.
                      w.f32Chunk(0xA354, 2.0f).f32Chunk(0xA356, -3.0f).f32Chunk(0xA358, 0.125f).f32Chunk(0xA35A, -0.5f);
                  },
                  [](MapParams &p) {
                      p.uScale = 2.0f;
                      p.vScale = -3.0f;
                      p.uOffset = 0.125f;
                      p.vOffset = -0.5f;
                  }},
        ParamCase{"tints",
                  [](ChunkWriter &w) {
                      // Fifteen different byte values, so that a swapped tint or a swapped colour
                      // component cannot go unnoticed.
                      w.rgbChunk(0xA360, 1, 2, 3).rgbChunk(0xA362, 4, 5, 6).rgbChunk(0xA364, 7, 8, 9);
                      w.rgbChunk(0xA366, 10, 11, 12).rgbChunk(0xA368, 13, 14, 15);
                  },
                  [](MapParams &p) {
                      p.tint1 = RGB24{1, 2, 3};
                      p.tint2 = RGB24{4, 5, 6};
                      p.redTint = RGB24{7, 8, 9};
                      p.greenTint = RGB24{10, 11, 12};
                      p.blueTint = RGB24{13, 14, 15};
                  }},
        ParamCase{"unknown and entry-level chunks skipped",
                  [](ChunkWriter &w) {
                      // Chunks that mean something directly inside an entry mean nothing inside a
                      // channel. Each is well formed and must be passed over by its full length,
                      // or the walk would lose its place in the channel.
                      w.begin(0x1234).u32(1).end().strChunk(0xA000, "NAME").color(0xA020, 1, 2, 3).empty(0xA081);
                      w.f32Chunk(0xA087, 5.0f).begin(0xA310).u32(0).u32(0).u32(0).end();
                  },
                  [](MapParams &) {}},
        ParamCase{"parameter with sub-chunks after its payload",
                  [](ChunkWriter &w) { w.begin(0xA354).f32(2.0f).f32Chunk(0xA356, 9.0f).end(); },
                  [](MapParams &p) { p.uScale = 2.0f; }}));

// One character more than the longest accepted name fails the whole read; the name is not cut down
// to fit. The 12-character case in the table above marks the other side of this limit.
TEST_F(Maps, FileNameOf13CharactersFails)
{
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.begin(0xA200).strChunk(0xA300, "ABCDEFGHI.TGA").end(); }), 0);
    // The same 13 characters as raw bytes without a closing zero, so the limit has to stop the
    // reading before any terminator is found.
    EXPECT_EQ(ReadResult([](ChunkWriter &w) {
                  w.begin(0xA200).begin(0xA300).bytes("ABCDEFGHI.TGA", 13).end().end();
              }),
              0);
    // The mask half has the same limit for its file name.
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.begin(0xA33E).strChunk(0xA300, "ABCDEFGHI.TGA").end(); }), 0);
}

// The listed parameters need two, three or four bytes of payload, so a single byte is too little
// for each. The chunk lengths agree with what is written, which leaves the short payload as the
// reason for the failure.
TEST_F(Maps, ParameterShortOfItsPayloadFails)
{
    for (const uint16_t id : {0x0030, 0xA351, 0xA353, 0xA354, 0xA35C, 0xA360})
        EXPECT_EQ(ReadResult([&](ChunkWriter &w) { w.begin(0xA200).begin(id).u8(1).end().end(); }), 0) << std::hex << id;
}

// A byte after a parameter's payload starts the sub-chunks of its body,
// which the end of the file then cuts short: the channel is last in the
// file, after a file name.
TEST_F(Maps, ParameterWithAByteAfterItsPayloadFails)
{
    struct Case {
        uint16_t channel;
        uint16_t id;
        std::function<void(ChunkWriter &)> payload;
    };
    // Payload writers for the two sizes used below, four bytes and two, so that the extra byte
    // follows a complete value in each case.
    const auto float2 = [](ChunkWriter &w) { w.f32(2.0f); };
    const auto word1 = [](ChunkWriter &w) { w.u16(1); };
    const Case cases[] = {{0xA200, 0xA354, float2}, {0xA200, 0xA353, float2}, {0xA200, 0xA35A, float2},
                          {0xA200, 0xA35C, float2}, {0xA200, 0xA351, word1},  {0xA200, 0x0030, word1},
                          {0xA33E, 0xA354, float2}, {0xA33E, 0xA35C, float2}, {0xA33E, 0xA351, word1}};
    for (const Case &c : cases) {
        EXPECT_EQ(ReadResult([&](ChunkWriter &w) {
                      w.name("M");
                      w.begin(c.channel).strChunk(0xA300, "A.BMP").begin(c.id);
                      c.payload(w);
                      // The stray byte. A sub-chunk header takes six bytes, two for the identifier
                      // and four for the length, so the reader finds one of them and then the end
                      // of the file.
                      w.u8(0).end().end();
                  }),
                  0)
            << std::hex << c.channel << " " << c.id;
    }
}

// The expected blur is given as the bits of the float, which leaves no room for tolerance and
// tells zero from negative zero.
struct OldBlurCase {
    float value;
    uint32_t blurBits;
};

class OldBlur : public Maps, public ::testing::WithParamInterface<OldBlurCase> {};

// The older blur value v is stored as (v - 1) / 7, limited to the range 0 to 1. So 4.5 gives 3.5 /
// 7 = 0.5 and 8 gives 1, while 20 is held at 1, and 0 and -5 are held at 0. The newer chunk 0xA353
// has no such limit, as the table of parameters shows with 7.0.
TEST_P(OldBlur, IsRescaledAndClamped)
{
    // GetParam is a static member of the fixture, so the lambda can call it without capturing
    // anything.
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) { w.begin(0xA200).f32Chunk(0xA352, GetParam().value).end(); });
    EXPECT_EQ(rt::BitsOfFloat(e.slots[0]->map.params.blur), GetParam().blurBits) << e.slots[0]->map.params.blur;
}

INSTANTIATE_TEST_SUITE_P(Table, OldBlur,
                         ::testing::Values(OldBlurCase{1.0f, 0x00000000}, OldBlurCase{4.5f, 0x3F000000},  // 0.5
                                           OldBlurCase{8.0f, 0x3F800000}, OldBlurCase{20.0f, 0x3F800000}, // 1.0
                                           OldBlurCase{0.0f, 0x00000000}, OldBlurCase{-5.0f, 0x00000000},
                                           OldBlurCase{2.0f, 0x3E124925})); // 1/7 in single precision

// An angle in degrees and the exact float bits of its sine and cosine. Comparing bits matters near
// zero, where the small remainders depend on how the radians were worked out.
struct RotationCase {
    float degrees;
    uint32_t sinBits;
    uint32_t cosBits;
};

class Rotations : public Maps, public ::testing::WithParamInterface<RotationCase> {};

// The angle times pi/180 in single precision, the product kept in double,
// sine and cosine rounded to float only at the end. At 180 degrees the
// radians fall just short of pi, so the sine is a tiny positive number.
TEST_P(Rotations, StoreSineAndCosine)
{
    // The reflection map in slot 7 starts with a cosine of 0 rather than 1, so it is tried as
    // well. At 0 degrees the reader must really write the 1 there, while in slot 0 the default
    // would hide a missing write.
    for (const uint16_t channel : {0xA200, 0xA220}) {
        const int slot = channel == 0xA220 ? 7 : 0;
        const CapturedEntry e =
            ReadEntry([&](ChunkWriter &w) { w.begin(channel).f32Chunk(0xA35C, GetParam().degrees).end(); });
        const MapParams &p = e.slots[slot]->map.params;
        EXPECT_EQ(rt::BitsOfFloat(p.angleSin), GetParam().sinBits) << p.angleSin;
        EXPECT_EQ(rt::BitsOfFloat(p.angleCos), GetParam().cosBits) << p.angleCos;
    }
}

// The radians fall short by an amount that grows with the angle. At 90 degrees this leaves a
// cosine of about 1.2168e-8, at 180 a sine of twice that, and at 270 a cosine of three times that,
// with a minus sign. The cosine at -90 equals the one at 90. Exact zeros here would mean that
// another constant or precision was used.
INSTANTIATE_TEST_SUITE_P(Angles, Rotations,
                         ::testing::Values(RotationCase{0.0f, 0x00000000, 0x3F800000},
                                           RotationCase{30.0f, 0x3F000000, 0x3F5DB3D7},   // 0.5, 0.8660254
                                           RotationCase{45.0f, 0x3F3504F3, 0x3F3504F3},
                                           RotationCase{90.0f, 0x3F800000, 0x32510B46},   // 1, 1.2167964e-8
                                           RotationCase{180.0f, 0x32D10B46, 0xBF800000},  // 2.4335929e-8, -1
                                           RotationCase{270.0f, 0xBF800000, 0xB31CC875},  // -1, -3.6503895e-8
                                           RotationCase{-90.0f, 0xBF800000, 0x32510B46}));

// The sine and cosine are kept for the angle last seen: in one read, a map
// with another angle after it, and an angle of 0 after another, each get
// their own, whether the rotation is taken from the stream's buffer or
// read by its handler (sub-chunks after its payload).
TEST_F(Maps, EachRotationGetsTheSineAndCosineOfItsAngle)
{
    // One map of the file, with the way its rotation is written and the results it must get.
    struct Rotated {
        uint16_t channel;
        int slot;
        bool mask;
        float degrees;
        // True puts an empty sub-chunk after the angle, which sends the rotation down the other of
        // the two reading paths.
        bool subChunks;
        uint32_t sinBits;
        uint32_t cosBits;
    };
    // In file order: 90, 45, 0, 90, 0, 45, 30 degrees.
    const Rotated maps[] = {
        {0xA200, 0, false, 90.0f, false, 0x3F800000, 0x32510B46},
        {0xA33A, 1, false, 45.0f, false, 0x3F3504F3, 0x3F3504F3},
        {0xA342, 2, true, 0.0f, false, 0x00000000, 0x3F800000},
        {0xA230, 3, false, 90.0f, true, 0x3F800000, 0x32510B46},
        {0xA204, 4, false, 0.0f, true, 0x00000000, 0x3F800000},
        {0xA346, 5, true, 45.0f, true, 0x3F3504F3, 0x3F3504F3},
        {0xA33D, 6, false, 30.0f, false, 0x3F000000, 0x3F5DB3D7},
    };
    // Neighbouring angles differ, and 90, 45 and 0 each come back after another angle. Three maps
    // without sub-chunks are followed by three with them and one more without, so a sine or cosine
    // left over from either path would turn up in the next map.
    const CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
        for (const Rotated &m : maps) {
            w.begin(m.channel).begin(0xA35C).f32(m.degrees);
            if (m.subChunks)
                w.empty(0x1234);
            w.end().end();
        }
    });
    // The results are looked up by slot and half once the whole entry has been read, so a value
    // overwritten by a later map is noticed as well.
    for (const Rotated &m : maps) {
        ASSERT_TRUE(e.slots[m.slot].has_value()) << m.slot;
        const MapParams &p = m.mask ? e.slots[m.slot]->mask.params : e.slots[m.slot]->map.params;
        EXPECT_EQ(rt::BitsOfFloat(p.angleSin), m.sinBits) << "slot " << m.slot << ": " << p.angleSin;
        EXPECT_EQ(rt::BitsOfFloat(p.angleCos), m.cosBits) << "slot " << m.slot << ": " << p.angleCos;
    }
}

// Without a rotation chunk each slot keeps its defaults. Slot 0 holds sine 0 and cosine 1, while
// the reflection map holds 0 for both, which is not the pair of any angle; code using these fields
// cannot take them for a unit vector.
TEST_F(Maps, NoRotationChunk)
{
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) { w.empty(0xA200).empty(0xA220); });
    EXPECT_EQ(e.slots[0]->map.params.angleSin, 0.0f);
    EXPECT_EQ(e.slots[0]->map.params.angleCos, 1.0f);
    EXPECT_EQ(e.slots[7]->map.params.angleSin, 0.0f);
    EXPECT_EQ(e.slots[7]->map.params.angleCos, 0.0f);
}

// The automatic reflection settings need the reflection slot to exist.
TEST_F(Maps, AutomaticReflectionBeforeTheReflectionChannelIsSkipped)
{
    // The settings are dropped, not kept until the channel arrives. The channel then makes slot 7
    // with its defaults, which are the 4, 0, 100 and 1 expected below, and its own tiling chunk
    // supplies the 0x0002.
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        // The payload is twelve bytes in a fixed order: shade and antialias as single bytes, the
        // tiling word, then size and nth as 32-bit integers.
        w.begin(0xA310).u8(7).u8(3).u16(0x0009).i32(256).i32(5).end();
        w.begin(0xA220).u16Chunk(0xA351, 0x0002).end();
    });
    ASSERT_TRUE(e.slots[7].has_value());
    const MapParams &p = e.slots[7]->map.params;
    EXPECT_EQ(p.cubicShade, 4);
    EXPECT_EQ(p.cubicAntialias, 0);
    EXPECT_EQ(p.tiling, 0x0002);
    EXPECT_EQ(p.cubicSize, 100);
    EXPECT_EQ(p.cubicNth, 1);
}

// The settings' tiling word replaces the channel's: 0x0009 is left, where combining the bits would
// give 0x000B. The negative nth is stored unchanged, the sub-chunk after the payload is passed
// over, and the mask half is left alone.
TEST_F(Maps, AutomaticReflectionAfterTheReflectionChannelApplies)
{
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(0xA220).u16Chunk(0xA351, 0x0002).end();
        w.begin(0xA310).u8(7).u8(3).u16(0x0009).i32(256).i32(-5).empty(0x1234).end();
    });
    const MapParams &p = e.slots[7]->map.params;
    EXPECT_EQ(p.cubicShade, 7);
    EXPECT_EQ(p.cubicAntialias, 3);
    EXPECT_EQ(p.tiling, 0x0009);
    EXPECT_EQ(p.cubicSize, 256);
    EXPECT_EQ(p.cubicNth, -5);
    rt::ExpectParamsEq(rt::DefaultParams(7, 1), e.slots[7]->mask.params);
}

// The reflection slot made by its mask channel, or only by the mask's SXP
// data (the slot still disabled), takes the settings all the same.
TEST_F(Maps, AutomaticReflectionWithAMaskOnlySlotApplies)
{
    const std::function<void(ChunkWriter &)> makers[] = {
        [](ChunkWriter &w) { w.empty(0xA34C); },
        [](ChunkWriter &w) { w.begin(0xA338).u32(0x04030201).end(); },
    };
    // The map half must take all five settings in both rounds, although it was the mask half that
    // brought the slot into being.
    for (const auto &makeSlot : makers) {
        const CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
            makeSlot(w);
            w.begin(0xA310).u8(1).u8(2).u16(0x0001).i32(64).i32(2).end();
        });
        ASSERT_TRUE(e.slots[7].has_value());
        EXPECT_EQ(e.slots[7]->map.params.cubicShade, 1);
        EXPECT_EQ(e.slots[7]->map.params.cubicAntialias, 2);
        EXPECT_EQ(e.slots[7]->map.params.cubicSize, 64);
        EXPECT_EQ(e.slots[7]->map.params.cubicNth, 2);
        EXPECT_EQ(e.slots[7]->map.params.tiling, 0x0001);
    }
}

// The two chunks write the same field, so neither source outranks the other and both orders are
// tried.
TEST_F(Maps, ReflectionTilingLaterChunkWins)
{
    // The settings' word is stored as written. The earlier 0x0010 is gone, and the 0x0001 does not
    // gain 0x0010 as it would in the older tiling chunk, which gives 0x0011 in the second half of
    // this test.
    const CapturedEntry settingsLast = ReadEntry([](ChunkWriter &w) {
        w.begin(0xA220).u16Chunk(0xA351, 0x0010).end();
        w.begin(0xA310).u8(4).u8(0).u16(0x0001).i32(100).i32(1).end();
    });
    EXPECT_EQ(settingsLast.slots[7]->map.params.tiling, 0x0001);
    const CapturedEntry channelLast = ReadEntry([](ChunkWriter &w) {
        w.empty(0xA220);
        w.begin(0xA310).u8(4).u8(0).u16(0x0001).i32(100).i32(1).end();
        w.begin(0xA220).u16Chunk(0xA350, 0x0001).end(); // older form: also CF_MIRROR here
    });
    EXPECT_EQ(channelLast.slots[7]->map.params.tiling, 0x0011);
}

// The last of the two 32-bit integers is missing, which leaves eight bytes of the twelve. The slot
// exists, so the settings are really read and not skipped.
TEST_F(Maps, AutomaticReflectionShortOfItsPayloadFails)
{
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.empty(0xA220).begin(0xA310).u8(4).u8(0).u16(1).i32(100).end(); }), 0);
}

// Scales of zero are the defaults of the reflection map. Giving it a file name must not turn them
// into anything else.
TEST_F(Maps, ReflectionMapWithoutScalesKeepsZero)
{
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) { w.begin(0xA220).strChunk(0xA300, "SKY.JPG").end(); });
    EXPECT_EQ(e.slots[7]->map.params.uScale, 0.0f);
    EXPECT_EQ(e.slots[7]->map.params.vScale, 0.0f);
    EXPECT_STREQ(e.slots[7]->map.params.fileName, "SKY.JPG");
}

// The reflection map's file name lies just after its reflection flag:
// names of every length the field holds are copied exactly, and the flag,
// and with it the decal pass sparing the map, stay as they were.
TEST_F(Maps, ReflectionFileNameOfAnyLengthKeepsTheReflectionFlag)
{
    const std::string longest = "ABCDEFGH.TGA";
    // Runs from the empty name to the full 12 characters, so a copy that moves more bytes than the
    // name needs is tried at each length.
    for (size_t n = 0; n <= longest.size(); ++n) {
        const std::string text = longest.substr(0, n);
        SCOPED_TRACE("file name \"" + text + "\"");
        const CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
            // Chunk 0xA082 switches on the decal pass. With the flag damaged, the pass would treat
            // this map like the others and add 0x0011 to its tiling, and the comparison with the
            // plain defaults would fail.
            w.name("M").empty(0xA082);
            w.begin(0xA220).strChunk(0xA300, text).end();
        });
        ASSERT_TRUE(e.slots[7].has_value());
        MapParams expected = rt::DefaultParams(7, 0);
        std::strcpy(expected.fileName, text.c_str());
        rt::ExpectParamsEq(expected, e.slots[7]->map.params);
    }
}

// The pass adds 0x0011 to the tiling of both halves of each slot present, except for the map half
// of the reflection slot.
TEST_F(Maps, DecalPassSparesTheReflectionMap)
{
    // The switch stands first, before any slot exists, yet the slots made after it are changed.
    // The pass therefore has to run once the entry's chunks have been read, not when the switch is
    // met.
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.empty(0xA082);
        w.begin(0xA200).u16Chunk(0xA351, 0x0002).end();
        w.empty(0xA33E);
        w.empty(0xA220);
        w.begin(0xA310).u8(4).u8(0).u16(0x0001).i32(100).i32(1).end();
        w.empty(0xA34C);
        w.begin(0xA325).u8(1).end(); // slot 4 from SXP data only
    });
    // The switch is used up by the pass and does not stay in the finished record's flags.
    EXPECT_EQ(e.record.flags & MF_DECAL, 0u);
    // The bits are added and do not replace the word: 0x0002 from the channel with 0x0011 gives
    // 0x0013.
    EXPECT_EQ(e.slots[0]->map.params.tiling, 0x0013);
    EXPECT_EQ(e.slots[0]->mask.params.tiling, 0x0011);
    // The spared map keeps the 0x0001 of the automatic settings. Its mask on the next line is not
    // spared and goes from 0 to 0x0011.
    EXPECT_EQ(e.slots[7]->map.params.tiling, 0x0001);
    EXPECT_EQ(e.slots[7]->mask.params.tiling, 0x0011);
    // Slot 4 was made by SXP data and is disabled, but the pass goes by whether a slot exists, not
    // by whether it is enabled.
    EXPECT_EQ(e.slots[4]->map.params.tiling, 0x0011);
    EXPECT_EQ(e.slots[4]->mask.params.tiling, 0x0011);
    // The pass changes the slots it finds and must not make new ones.
    EXPECT_FALSE(e.slots[1].has_value());
}

// The counterpart to the test above: without chunk 0xA082 the tiling words stay at 0, so the added
// bits do come from the switch.
TEST_F(Maps, NoDecalPassWithoutTheSwitch)
{
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) { w.empty(0xA200).empty(0xA34C); });
    EXPECT_EQ(e.slots[0]->map.params.tiling, 0);
    EXPECT_EQ(e.slots[7]->mask.params.tiling, 0);
}

// One SXP data identifier, with the slot and the half that must receive its bytes.
struct SxpCase {
    uint16_t id;
    int slot;
    bool mask;
};

class SxpData : public Maps, public ::testing::WithParamInterface<SxpCase> {};

// SXP data needs a slot to live in, so it makes one, but unlike a channel it does not enable it.
// The bytes go to one half and the other half stays without data.
TEST_P(SxpData, AloneCreatesADisabledSlot)
{
    const SxpCase &c = GetParam();
    // The zero in the middle and the 0xFF at the end show that the data is kept by its length and
    // not treated as text.
    const std::vector<uint8_t> bytes = {1, 2, 3, 0, 0xFF};
    const CapturedEntry e = ReadEntry([&](ChunkWriter &w) { w.begin(c.id).bytes(bytes.data(), bytes.size()).end(); });
    for (int s = 0; s < kSlotCount; ++s)
        EXPECT_EQ(e.slots[s].has_value(), s == c.slot) << "slot " << s;
    ASSERT_TRUE(e.slots[c.slot].has_value());
    const rt::CapturedSlot &slot = *e.slots[c.slot];
    EXPECT_EQ(slot.enabled, 0);
    EXPECT_EQ(slot.amount, 100);
    const rt::CapturedParams &target = c.mask ? slot.mask : slot.map;
    const rt::CapturedParams &other = c.mask ? slot.map : slot.mask;
    ASSERT_TRUE(target.sxp.has_value());
    EXPECT_EQ(*target.sxp, bytes);
    EXPECT_FALSE(other.sxp.has_value());
}

// With no bytes there is nothing to keep, so no slot is made. This differs from the channels,
// where an empty body does make one.
TEST_P(SxpData, EmptyBodyCreatesNoSlot)
{
    const CapturedEntry e = ReadEntry([&](ChunkWriter &w) { w.empty(GetParam().id); });
    for (int s = 0; s < kSlotCount; ++s)
        EXPECT_FALSE(e.slots[s].has_value()) << "slot " << s;
}

// Seven identifiers for map data and eight for mask data: the map half of slot 7 has no row, while
// its mask has 0xA338. The map identifiers are unevenly spaced, so they have to be matched one by
// one.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, SxpData,
    ::testing::Values(SxpCase{0xA320, 0, false}, SxpCase{0xA321, 1, false}, SxpCase{0xA322, 2, false},
                      SxpCase{0xA324, 3, false}, SxpCase{0xA325, 4, false}, SxpCase{0xA326, 5, false},
                      SxpCase{0xA328, 6, false}, SxpCase{0xA32A, 0, true}, SxpCase{0xA32C, 1, true},
                      SxpCase{0xA32E, 2, true}, SxpCase{0xA330, 3, true}, SxpCase{0xA332, 4, true},
                      SxpCase{0xA334, 5, true}, SxpCase{0xA336, 6, true}, SxpCase{0xA338, 7, true}));

// The channel must take over the disabled slot made by the data. It enables the slot and adds its
// file name without dropping the block that is already there.
TEST_F(Maps, SxpDataThenChannelEnablesTheSlot)
{
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(0xA322).u32(0xCAFEF00D).end();
        w.begin(0xA210).strChunk(0xA300, "NOISE.SXP").end();
    });
    ASSERT_TRUE(e.slots[2].has_value());
    EXPECT_EQ(e.slots[2]->enabled, 1);
    EXPECT_STREQ(e.slots[2]->map.params.fileName, "NOISE.SXP");
    ASSERT_TRUE(e.slots[2]->map.sxp.has_value());
    // Numbers are written with the low byte first, so 0xCAFEF00D reads back as 0D F0 FE CA.
    EXPECT_EQ(*e.slots[2]->map.sxp, (std::vector<uint8_t>{0x0D, 0xF0, 0xFE, 0xCA}));
}

// A half holds one block of SXP data. The second one has another length, so neither the old bytes
// nor the old size may remain, and the old block must be given back.
TEST_F(Maps, SecondSxpBlockReplacesTheFirst)
{
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(0xA32E).bytes("abc", 3).end();
        w.begin(0xA32E).bytes("defgh", 5).end();
    });
    ASSERT_TRUE(e.slots[2].has_value());
    ASSERT_TRUE(e.slots[2]->mask.sxp.has_value());
    EXPECT_EQ(*e.slots[2]->mask.sxp, (std::vector<uint8_t>{'d', 'e', 'f', 'g', 'h'}));
    EXPECT_EQ(e.blocksHeld, 2); // the slot and one block: the first block is gone
}

// The body is itself a valid name chunk. If the reader walked into it, the entry would be called
// INSIDE; instead the name stays empty and the chunk is kept whole as data, header included.
TEST_F(Maps, SxpBodyIsNotWalked)
{
    ChunkWriter inner;
    inner.strChunk(0xA000, "INSIDE");
    const CapturedEntry e = ReadEntry([&](ChunkWriter &w) {
        w.begin(0xA320).bytes(inner.data().data(), inner.size()).end();
    });
    EXPECT_STREQ(e.record.name, "");
    EXPECT_EQ(e.slots[0]->map.sxp->size(), inner.size());
}

TEST_F(Maps, SxpDataCutShortFails)
{
    ChunkWriter w;
    // A chunk's length counts its own six-byte header, so 6 + 7 promises seven bytes of body while
    // six are there.
    w.begin(0x3DAA).begin(0xAFFF).begin(0xA320).bytes("abcdef", 6).endWithLength(6 + 7).end().end();
    EXPECT_EQ(Read(w).result, 0);
    EXPECT_EQ(ReaderMemoryUse().blocks, 1); // the slot waits for the next read; no block
}

// A length beyond what the file holds fails before anything is allocated
// for it, whatever its size.
TEST_F(Maps, SxpLengthBeyondTheFileFailsWithoutAllocatingIt)
{
    // The lengths go from 1 MiB to the edges of the signed and unsigned 32-bit ranges, where
    // adding to the length or converting it to a signed type would wrap round.
    for (const uint32_t length : {0x00100000u, 0x7FFFFFF0u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        // The peak is reset in each round, so the check below measures this read and not the
        // largest one so far.
        ResetReaderPeak();
        ChunkWriter w;
        w.begin(0x3DAA).begin(0xAFFF).begin(0xA32A).bytes("abc", 3).endWithLength(length).end().end();
        EXPECT_EQ(Read(w).result, 0) << std::hex << length;
        EXPECT_EQ(ReaderMemoryUse().blocks, 1) << std::hex << length;
        // The peak must be exactly one slot. Any attempt to make room for the data would raise it,
        // even if the memory were given back before the read failed.
        EXPECT_EQ(ReaderMemoryUse().peakBytes, sizeof(MapSlot)) << std::hex << length;
    }
}

#if !defined(_WIN32)
// A pipe cannot tell how much it holds: a length beyond it fails once the
// pipe ends, its block never more than twice what the pipe held (the
// reader's peak three times, while a block grows into a new place).
TEST_F(Maps, SxpLengthBeyondAPipeFailsHavingTakenLittle)
{
    const std::vector<uint8_t> body(20000, 0x5A);
    for (const uint32_t length : {0x00100000u, 0x7FFFFFF0u, 0xFFFFFFFFu}) {
        ResetReaderPeak();
        ChunkWriter w;
        w.begin(0x3DAA).begin(0xAFFF).begin(0xA32A).bytes(body.data(), body.size()).endWithLength(length).end().end();
        EXPECT_EQ(rt::ReadFromPipe(w.data()).result, 0) << std::hex << length;
        EXPECT_EQ(ReaderMemoryUse().blocks, 1) << std::hex << length;
        // For 20000 bytes the data may cost up to 60000 at its peak, far below the smallest
        // promised length of 1048576. Taking the promised length at once would break this bound.
        EXPECT_LE(ReaderMemoryUse().peakBytes, sizeof(MapSlot) + 3 * body.size()) << std::hex << length;
    }
}
#endif

TEST_F(Maps, SxpDataThatFillsTheFileIsRead)
{
    // The SXP chunk is the last thing in the file: its body ends exactly at
    // the end of the file.
    std::vector<uint8_t> body(1000);
    // The cast keeps the low byte of i * 7, so neighbouring bytes differ and a body moved by one
    // byte would not match.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(i * 7);
    const CapturedEntry e = ReadEntry([&](ChunkWriter &w) { w.begin(0xA338).bytes(body.data(), body.size()).end(); });
    ASSERT_TRUE(e.slots[7].has_value());
    EXPECT_EQ(*e.slots[7]->mask.sxp, body);
}

// The bytes read as a file from memory, again from a disk file and (where
// there are pipes) through a pipe, which cannot seek.
std::vector<rt::Outcome> ReadEveryWay(const std::vector<uint8_t> &bytes)
{
    std::vector<rt::Outcome> outcomes = {Read(bytes)};
    vt::TempFile file(bytes);
    // The capture is emptied first, so the outcome added below holds the entries of the disk read
    // and none from the read before it.
    rt::Captured().clear();
    FILE *f = std::fopen(file.path().c_str(), "rb");
    // This function returns a value, so an assertion that returns at once cannot be used here. The
    // null file is handled below instead and gives the result 0, which the callers' own checks
    // then reject.
    EXPECT_NE(f, nullptr);
    const int result = f ? ParseChunk(f, nullptr) : 0;
    if (f)
        std::fclose(f);
    outcomes.push_back({result, rt::Captured()});
#if !defined(_WIN32)
    outcomes.push_back(rt::ReadFromPipe(bytes));
#endif
    return outcomes;
}

// The same for bodies larger than the stream's buffer, read onto the stack,
// measured against the end of the stream (which they reach exactly) or,
// from a pipe, read in growing pieces.
TEST_F(Maps, LargeSxpDataThatFillsTheFileIsRead)
{
    // The sizes include 4096 and one byte more, then lengths that take several fills of a buffer,
    // and 70000, which does not fit into 16 bits.
    for (const size_t size : {4096u, 4097u, 20000u, 70000u}) {
        std::vector<uint8_t> body(size);
        // Without the second term the pattern would repeat every 256 bytes and a block put in the
        // wrong place could pass. With it, byte 256 is 1 where byte 0 is 0.
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<uint8_t>(i * 7 + i / 256);
        const std::vector<uint8_t> bytes =
            rt::OneEntry([&](ChunkWriter &w) { w.begin(0xA338).bytes(body.data(), body.size()).end(); });
        for (const auto &[result, entries] : ReadEveryWay(bytes)) {
            // These end the test on a failure, since the lines after them index the entries and
            // dereference the optionals.
            ASSERT_EQ(result, 1) << size;
            ASSERT_EQ(entries.size(), 1u) << size;
            ASSERT_TRUE(entries[0].slots[7].has_value()) << size;
            ASSERT_TRUE(entries[0].slots[7]->mask.sxp.has_value()) << size;
            EXPECT_EQ(*entries[0].slots[7]->mask.sxp, body) << size;
        }
    }
}

// SXP bodies that the stream's buffer does not hold whole: one small
// enough to be read onto the stack first, and larger ones measured against
// the end of the stream (or read in pieces from a pipe) and read into their
// block, each after padding that moves it across a buffer's edge.
TEST_F(Maps, SxpDataOutsideTheBufferIsReadWhole)
{
    for (const size_t size : {3000u, 5000u, 8193u, 70000u}) {
        std::vector<uint8_t> body(size);
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<uint8_t>(i * 13 + i / 256);
        const std::vector<uint8_t> bytes = rt::OneEntry([&](ChunkWriter &w) {
            // The temporary vector lives until the end of the whole statement, so its data pointer
            // stays valid for the call that uses it.
            w.begin(0x1234).bytes(std::vector<uint8_t>(2000, 0xEE).data(), 2000).end();
            w.begin(0xA321).bytes(body.data(), body.size()).end();
            // This name can be found only if the reader stands exactly at the end of the body
            // afterwards. Reading a byte too few or too many would lose it.
            w.strChunk(0xA000, "AFTER");
        });
        for (const auto &[result, entries] : ReadEveryWay(bytes)) {
            ASSERT_EQ(result, 1) << size;
            ASSERT_EQ(entries.size(), 1u) << size;
            EXPECT_STREQ(entries[0].record.name, "AFTER") << size;
            ASSERT_TRUE(entries[0].slots[1].has_value()) << size;
            ASSERT_TRUE(entries[0].slots[1]->map.sxp.has_value()) << size;
            EXPECT_EQ(*entries[0].slots[1]->map.sxp, body) << size;
        }
    }
}

// A mask channel enables the slot for both halves, since the flag and the amount belong to the
// slot. The map half is left with an empty file name.
TEST_F(Maps, MaskChannelAlone)
{
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) { w.begin(0xA344).strChunk(0xA300, "MASK.TGA").end(); });
    ASSERT_TRUE(e.slots[3].has_value());
    EXPECT_EQ(e.slots[3]->enabled, 1);
    EXPECT_EQ(e.slots[3]->amount, 100);
    EXPECT_STREQ(e.slots[3]->map.params.fileName, "");
    EXPECT_STREQ(e.slots[3]->mask.params.fileName, "MASK.TGA");
}

// A channel's walk ends with its body: map parameters after it, at the
// entry's level, are not the channel's (the entry passes them over).
TEST_F(Maps, ParametersAfterAChannelAreNotItsOwn)
{
    const CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(0xA200).strChunk(0xA300, "WOOD.TGA").f32Chunk(0xA354, 2.0f).end();
        // Each of these would visibly change the map if it were taken in: the scale 5 would
        // replace the 2, the name would become AFTER.TGA and the tiling 2.
        w.f32Chunk(0xA354, 5.0f).strChunk(0xA300, "AFTER.TGA").u16Chunk(0xA351, 2);
        w.begin(0xA33E).u16Chunk(0xA351, 8).end();
        // One more after the mask channel, so that the mask half is tried for the same mistake;
        // its vScale must stay at the default.
        w.f32Chunk(0xA356, 7.0f);
    });
    ASSERT_TRUE(e.slots[0].has_value());
    MapParams map = rt::DefaultParams(0, 0);
    std::strcpy(map.fileName, "WOOD.TGA");
    map.uScale = 2.0f;
    rt::ExpectParamsEq(map, e.slots[0]->map.params);
    MapParams mask = rt::DefaultParams(0, 1);
    mask.tiling = 8;
    rt::ExpectParamsEq(mask, e.slots[0]->mask.params);
}

// The tiling word itself is complete, but its chunk claims 30 bytes inside a channel that is far
// shorter. The read must fail instead of letting a child reach past its parent.
TEST_F(Maps, ChannelChildLongerThanTheChannelFails)
{
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.begin(0xA200).begin(0xA351).u16(1).endWithLength(30).end(); }), 0);
}

// The channel readers called directly, as the parser calls them.
TEST_F(Maps, ReadersNeedARecord)
{
    ChunkWriter w;
    // A well-formed child, so the missing record is what makes both calls return 0.
    w.u16Chunk(0xA351, 1);
    MaterialRecord *saved = readerScratch.currentRecord;
    readerScratch.currentRecord = nullptr;
    {
        // Each call gets a file of its own, so both begin at the first byte whatever the other one
        // read.
        vt::MemoryFile f(w.data());
        EXPECT_EQ(ReadMapChannel(f.get(), 0, static_cast<uint32_t>(w.size())), 0);
    }
    {
        vt::MemoryFile f(w.data());
        EXPECT_EQ(ReadSxpData(f.get(), 0, static_cast<uint32_t>(w.size()), 0), 0);
    }
    // The scratch area is shared by all reads, so the pointer has to be put back for the tests
    // that follow. The checks above do not stop the test, which ensures that this line is reached.
    readerScratch.currentRecord = saved;
}

// A record of the test's own as the reader's current record while it
// lives; its slots are released and the reader's record given back when it
// ends, also after a failed assertion.
struct LocalRecord {
    MaterialRecord record;
    // Set by its initializer, which runs before the constructor's body, so it holds the reader's
    // own record and not this one.
    MaterialRecord *saved = readerScratch.currentRecord;
    LocalRecord()
    {
        // The record is set up before the reader is pointed at it, so the reader does not meet
        // slot pointers that have no value yet.
        InitMaterialRecord(&record);
        readerScratch.currentRecord = &record;
    }
    ~LocalRecord()
    {
        // The slots belong to the record and have to be released while it still exists. The
        // reader's pointer goes back afterwards, so it is not left aimed at a record that has
        // gone.
        ReleaseMapSlots(&record);
        readerScratch.currentRecord = saved;
    }
};

TEST_F(Maps, ReadersOnALocalRecord)
{
    LocalRecord local;
    MaterialRecord &record = local.record;
    ChunkWriter w;
    // The stream holds just the children, without a channel header. A channel reader is called
    // once the header has been read and is told the number of bytes in the body.
    w.u16Chunk(0xA351, 0x0040).i16Chunk(0x0030, 10);
    vt::MemoryFile f(w.data());
    EXPECT_EQ(ReadMapChannel(f.get(), kBumpSlot, static_cast<uint32_t>(w.size())), 1);
    ASSERT_NE(record.maps[kBumpSlot], nullptr);
    EXPECT_EQ(record.maps[kBumpSlot]->map.tiling, 0x0040);
    // The bump rule goes by the slot number passed in, so it holds without any channel identifier:
    // 10 becomes 40.
    EXPECT_EQ(record.maps[kBumpSlot]->amount, 40);
    // Slot numbers run from 0 to kSlotCount - 1. The first number past the end and a negative one
    // must be refused before they are used as an index.
    EXPECT_EQ(ReadMapChannel(f.get(), kSlotCount, 0), 0); // no such slot
    EXPECT_EQ(ReadMapChannel(f.get(), -1, 0), 0);
    // Releasing also clears the pointers. LocalRecord releases the same record again at the end,
    // which works because empty slots are passed over.
    ReleaseMapSlots(&record);
    EXPECT_EQ(record.maps[kBumpSlot], nullptr);
}

// A mask channel called directly: the slot is made and enabled, its
// percentage leaf passed over (a mask has no amount of its own), its
// parameters the mask's. A sub-chunk read on its own: an older tiling word
// with the decal bit gains the no-tile bit, a file name is read to its
// limit, and an identifier of no map parameter is passed over whole.
TEST_F(Maps, MaskAndSubChunkReadersOnALocalRecord)
{
    LocalRecord local;
    MaterialRecord &record = local.record;
    {
        ChunkWriter w;
        w.i16Chunk(0x0030, 10).u16Chunk(0xA351, 0x0008).strChunk(0xA300, "MASK.TGA");
        vt::MemoryFile f(w.data());
        EXPECT_EQ(ReadMaskChannel(f.get(), 2, static_cast<uint32_t>(w.size())), 1);
        ASSERT_NE(record.maps[2], nullptr);
        EXPECT_EQ(record.maps[2]->enabled, 1);
        EXPECT_EQ(record.maps[2]->amount, 100);
        EXPECT_EQ(record.maps[2]->mask.tiling, 0x0008);
        EXPECT_STREQ(record.maps[2]->mask.fileName, "MASK.TGA");
        EXPECT_EQ(record.maps[2]->map.tiling, 0);
        EXPECT_STREQ(record.maps[2]->map.fileName, "");
    }
    {
        ChunkWriter w;
        // A body of length 0 in a file with no bytes: the reader must succeed without reading and
        // still make and enable slot 5.
        vt::MemoryFile empty(w.data());
        EXPECT_EQ(ReadMaskChannel(empty.get(), 5, 0), 1);
        ASSERT_NE(record.maps[5], nullptr);
        EXPECT_EQ(record.maps[5]->enabled, 1);
    }
    {
        ChunkWriter w;
        // Four chunks in a row. Each call below takes the next one from the stream, so the calls
        // have to follow this order.
        w.u16Chunk(0xA350, 0x0001).begin(0x1234).u32(7).u32(9).end().strChunk(0xA300, "WOOD.TGA");
        w.f32Chunk(0xA354, 3.0f);
        MapParams params = rt::DefaultParams(0, 0);
        vt::MemoryFile f(w.data());
        EXPECT_EQ(ReadMapSubChunk(f.get(), 0xA350, &params), 1);
        EXPECT_EQ(params.tiling, 0x0011);
        // The length in the header covers both numbers. If they were not passed over completely,
        // the next call would take their bytes for a header and the file name would not be found.
        EXPECT_EQ(ReadMapSubChunk(f.get(), 0x1234, &params), 1);
        EXPECT_EQ(ReadMapSubChunk(f.get(), 0xA300, &params), 1);
        EXPECT_STREQ(params.fileName, "WOOD.TGA");
        EXPECT_EQ(ReadMapSubChunk(f.get(), 0xA354, &params), 1);
        EXPECT_EQ(params.uScale, 3.0f);
        // The end of the file shows that each of the four calls took its chunk to the last byte
        // and none went further.
        EXPECT_EQ(std::fgetc(f.get()), EOF);
    }
    {
        ChunkWriter w;
        // Thirteen characters, one above the limit, so this reader on its own must report the
        // failure.
        w.strChunk(0xA300, "THIRTEEN.TGA1");
        MapParams params = rt::DefaultParams(0, 0);
        vt::MemoryFile f(w.data());
        EXPECT_EQ(ReadMapSubChunk(f.get(), 0xA300, &params), 0);
    }
    {
        // A peek that is not the chunk's own: the chunk's header decides
        // which parameter is read, so a scale never lands in the file name.
        ChunkWriter w;
        w.f32Chunk(0xA354, 3.0f).strChunk(0xA300, "WOOD.TGA").f32Chunk(0xA356, 5.0f);
        MapParams params = rt::DefaultParams(0, 0);
        vt::MemoryFile f(w.data());
        // The identifier passed in says file name, but the stream holds a scale, and the scale is
        // what gets read.
        EXPECT_EQ(ReadMapSubChunk(f.get(), 0xA300, &params), 1);
        EXPECT_EQ(params.uScale, 3.0f);
        EXPECT_STREQ(params.fileName, "");
        // The reverse case: the identifier passed in belongs to no parameter, yet the chunk in the
        // stream is a file name and must be read, not skipped.
        EXPECT_EQ(ReadMapSubChunk(f.get(), 0x1234, &params), 1);
        EXPECT_STREQ(params.fileName, "WOOD.TGA");
        // The same wrong identifier as in the first call now meets vScale, and the file name read
        // in between must survive it.
        EXPECT_EQ(ReadMapSubChunk(f.get(), 0xA300, &params), 1);
        EXPECT_EQ(params.vScale, 5.0f);
        EXPECT_STREQ(params.fileName, "WOOD.TGA");
        EXPECT_EQ(std::fgetc(f.get()), EOF);
    }
}

} // namespace
