// The Standard material builder: scalar settings, their order, and the
// eight map slots with their channels, amounts, masks and the composite.
#include <algorithm>
#include <optional>

#include "builder_test_support.h"

namespace bt {
namespace {

// --- Helpers of the material --------------------------------------------------

TEST(ColorFromRGB24, ScalesEachByteByTheSinglePrecisionReciprocal)
{
    // The expected value is formed by Product, which multiplies in double and rounds to float
    // once. For 255 the product with this constant lies a little above 1 and rounds to exactly
    // 1.0f, so full white survives the scaling.
    const float k = 0.003921569f;
    struct Case {
        RGB24 in;
    };
    const Case cases[] = {{{0, 0, 0}}, {{255, 255, 255}}, {{1, 128, 254}}, {{200, 3, 77}}};
    for (const Case &c : cases) {
        const Color out = ColorFromRGB24(c.in);
        // Bit patterns are compared, not values within a tolerance, so a result a single float
        // step away fails.
        EXPECT_EQ(Bits(Product(c.in.r, k)), Bits(out.r));
        EXPECT_EQ(Bits(Product(c.in.g, k)), Bits(out.g));
        EXPECT_EQ(Bits(Product(c.in.b, k)), Bits(out.b));
    }
    EXPECT_EQ(1.0f, ColorFromRGB24({255, 0, 0}).r);
    EXPECT_EQ(0.0f, ColorFromRGB24({255, 0, 0}).g);
    // Red, green and blue stay in their places.
    const Color c = ColorFromRGB24({255, 0, 51});
    EXPECT_EQ(1.0f, c.r);
    EXPECT_EQ(0.0f, c.g);
    EXPECT_EQ(Product(51, k), c.b);
}

// Texture 1 and texture 2 (slots 0 and 1) share channel 1, which is why the builder has to combine
// them. An index outside 0 to 7 also gives channel 1 and is not rejected, so a wrong index would
// quietly land on the texture channel.
TEST(SlotToChannel, MapsEverySlotAndFallsBackToChannelOne)
{
    // Pairs of slot and expected channel. The last one is the smallest int, written as a
    // subtraction because 2147483648 does not fit an int literal.
    const int expected[][2] = {{0, 1}, {1, 1}, {2, 6}, {3, 8}, {4, 2}, {5, 4}, {6, 5}, {7, 9},
                               {8, 1}, {-1, 1}, {100, 1}, {-2147483647 - 1, 1}};
    for (const auto &e : expected)
        EXPECT_EQ(e[1], SlotToChannel(e[0])) << "slot " << e[0];
}

// --- Scalar settings ------------------------------------------------------------

using MaterialScalars = BuilderTest;

// The third name is sixteen characters long. CopyName cuts at the size of the field less one, so
// the comparison holds only while the record's name field has room for sixteen characters and the
// terminator, and the host's copy keeps them all.
TEST_F(MaterialScalars, NameComesFromTheRecord)
{
    const char *names[] = {"BRICK RED", "", "SIXTEEN-CHARS-AB"};
    for (const char *n : names) {
        TestRecord r;
        CopyName(r.rec.name, n);
        MaterialState *m = Build(r);
        ASSERT_NE(nullptr, m);
        EXPECT_TRUE(m->nameSet);
        EXPECT_STREQ(n, m->name.data());
    }
}

// Shading 1 becomes 0 and 4 becomes 2; each other value tried, including 0 and a negative one,
// falls back to 1. The case 257 has the low byte 1: a builder looking at just that byte would
// answer 0 instead of 1.
TEST_F(MaterialScalars, ShadingType)
{
    const int cases[][2] = {{1, 0}, {4, 2}, {2, 1}, {3, 1}, {0, 1}, {5, 1}, {-1, 1}, {256 + 1, 1}};
    for (const auto &c : cases) {
        TestRecord r;
        r.rec.shading = static_cast<int16_t>(c[0]);
        MaterialState *m = Build(r);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(c[1], m->shading) << "shading " << c[0];
    }
}

// Ties one record flag to one host setting through a pointer to member, so that a single loop can
// check all the switches. The two expected values are kept apart because they are not always 1 and
// 0.
struct SwitchCase {
    const char *name;
    uint32_t flag;
    std::optional<int> MaterialState::*setting;
    int whenSet, whenClear;
};

// Two rows differ from the rest. Falloff out is the inverse of its flag, so a set flag gives 0,
// and the transparency type is 1 or 2, never 0. A new switch added here is automatically checked
// against all the others.
const SwitchCase kSwitches[] = {
    {"falloff out", MF_FALLOFF_IN, &MaterialState::falloffOut, 0, 1},
    {"face map", MF_FACE_MAP, &MaterialState::faceMap, 1, 0},
    {"soften", MF_SOFTEN, &MaterialState::soften, 1, 0},
    {"wire", MF_WIRE, &MaterialState::wire, 1, 0},
    {"two sided", MF_TWO_SIDED, &MaterialState::twoSided, 1, 0},
    {"transparency type", MF_ADDITIVE, &MaterialState::transparencyType, 1, 2},
    {"wire units", MF_WIRE_ABS, &MaterialState::wireUnits, 1, 0},
};

// Builds two materials per flag: one with that flag alone, one with every bit but that flag. In
// the first all other switches must show their clear value, in the second their set value, so a
// switch wired to the wrong bit shows up in at least one of them.
TEST_F(MaterialScalars, EachSwitchFollowsItsFlagAlone)
{
    for (const SwitchCase &c : kSwitches) {
        SCOPED_TRACE(c.name);
        TestRecord set, clear;
        set.rec.flags = c.flag;
        clear.rec.flags = 0xFFFFFFFFu & ~c.flag;
        MaterialState *ms = Build(set);
        MaterialState *mc = Build(clear);
        ASSERT_NE(nullptr, ms);
        ASSERT_NE(nullptr, mc);
        // The setting is an optional, and an empty optional equals no int. A setter that was never
        // called therefore fails here too, without a separate check.
        EXPECT_EQ(c.whenSet, ms->*c.setting);
        EXPECT_EQ(c.whenClear, mc->*c.setting);
        // No other switch moves with this flag.
        for (const SwitchCase &o : kSwitches) {
            // Both loops walk the same array by reference, so equal addresses mean the same row.
            if (&o == &c)
                continue;
            EXPECT_EQ(o.whenClear, ms->*o.setting) << o.name;
            EXPECT_EQ(o.whenSet, mc->*o.setting) << o.name;
        }
    }
}

// Compares a material from a default record with one whose extra flag bits are set. The argument
// strings of every recorded call are compared as well, which also catches a change in a setting
// that has no row in kSwitches.
TEST_F(MaterialScalars, FlagsWithoutASettingChangeNothing)
{
    TestRecord plain, other;
    other.rec.flags = MF_SELF_ILLUM | MF_DECAL | MF_SUPERSAMPLE | 0x0020 | 0x0040 | 0x8000;
    MaterialState *a = Build(plain);
    MaterialState *b = Build(other);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    for (const SwitchCase &c : kSwitches)
        EXPECT_EQ(a->*c.setting, b->*c.setting) << c.name;
    // The self-illumination flag does not influence the setting; the amount comes from the
    // record's percentage field.
    EXPECT_EQ(a->selfIllum, b->selfIllum);
    // Has to stop the test on a mismatch, since the loop below indexes both call lists with one
    // counter.
    ASSERT_EQ(a->rec.calls.size(), b->rec.calls.size());
    for (size_t i = 0; i < a->rec.calls.size(); ++i)
        EXPECT_EQ(a->rec.calls[i].args, b->rec.calls[i].args) << a->rec.calls[i].op;
}

// Pairs a 16-bit percentage field of the record with the float setting it ends up in. Transparency
// has no row because it is inverted on its way to the opacity; it has its own test further down.
struct PercentCase {
    const char *name;
    int16_t MaterialRecord::*field;
    std::optional<float> MaterialState::*setting;
};

const PercentCase kPercents[] = {
    {"shininess", &MaterialRecord::shininess, &MaterialState::shininess},
    {"shininess strength", &MaterialRecord::shinStrength, &MaterialState::shinStrength},
    {"falloff", &MaterialRecord::falloff, &MaterialState::falloff},
    {"self-illumination", &MaterialRecord::selfIllum, &MaterialState::selfIllum},
};

// 99 and 199 are percentages whose single-precision fraction differs from
// the nearest float to p / 100.
const int16_t kPercentValues[] = {0, 1, 50, 71, 99, 100, 199, 255, -20, 32767, -32768};

// The values go well outside 0 to 100 because nothing is clamped: 199 stays near 1.99, -20 near
// -0.2, and both ends of the 16-bit range are simply scaled.
TEST_F(MaterialScalars, PercentagesBecomeSinglePrecisionFractions)
{
    for (const PercentCase &c : kPercents) {
        for (int16_t v : kPercentValues) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(v));
            TestRecord r;
            // The dot binds tighter than the member-pointer operator, so this reads as the field
            // c.field of r.rec and needs no brackets.
            r.rec.*c.field = v;
            MaterialState *m = Build(r);
            ASSERT_NE(nullptr, m);
            // Reading an empty optional is undefined, so a missing setting must end the test
            // before the value is taken.
            ASSERT_TRUE((m->*c.setting).has_value());
            EXPECT_EQ(Bits(Fraction(v)), Bits(*(m->*c.setting)));
        }
    }
}

// Pins literal values, so that an error shared by the Fraction helper and the builder cannot hide.
// For 100 the exact product with 0.01f is slightly below 1 but still nearest to 1.0f; the same
// happens at 50 with 0.5f.
TEST_F(MaterialScalars, FractionsAreExactWhereTheyShouldBe)
{
    TestRecord r;
    r.rec.shininess = 100;
    r.rec.shinStrength = 71;
    r.rec.falloff = 50;
    r.rec.selfIllum = 99;
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(1.0f, m->shininess);
    EXPECT_EQ(0.71f, m->shinStrength);
    EXPECT_EQ(0.5f, m->falloff);
    // 99 x 0.01f is one step below the float nearest 0.99.
    EXPECT_NE(0.99f, *m->selfIllum);
    // For positive floats the bit pattern less one is the next smaller float. The exact product 99
    // x 0.01f is about 0.989999978, closer to the float below 0.99f than to 0.99f itself.
    EXPECT_EQ(Bits(0.99f) - 1, Bits(*m->selfIllum));
}

// Two roundings are expected: the percentage first becomes a float fraction, then the difference
// from 1 is taken in double and rounded again. Nothing is clamped, so transparency 200 gives
// opacity -1 and -50 gives 1.5.
TEST_F(MaterialScalars, OpacityIsOneLessTheTransparencyFraction)
{
    const int16_t cases[] = {0, 100, 30, 99, 1, -50, 200};
    for (int16_t t : cases) {
        TestRecord r;
        r.rec.transparency = t;
        MaterialState *m = Build(r);
        ASSERT_NE(nullptr, m);
        const float expected = static_cast<float>(1.0 - static_cast<double>(Fraction(t)));
        EXPECT_EQ(Bits(expected), Bits(*m->opacity)) << "transparency " << t;
    }
    // A record with just its defaults must come out fully opaque.
    TestRecord none;
    EXPECT_EQ(1.0f, Build(none)->opacity);
}

TEST_F(MaterialScalars, ColoursAndWireSize)
{
    TestRecord r;
    r.rec.ambient = {10, 20, 30};
    r.rec.diffuse = {255, 128, 0};
    r.rec.specular = {1, 2, 254};
    r.rec.wireSize = 2.75f;
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    // The ASSERT macros need a function returning void, and a failure leaves only this lambda, not
    // the test. The remaining colours are therefore still compared after one of them fails.
    auto same = [](const Color &want, const std::optional<Color> &got) {
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(Bits(want.r), Bits(got->r));
        EXPECT_EQ(Bits(want.g), Bits(got->g));
        EXPECT_EQ(Bits(want.b), Bits(got->b));
    };
    same(ColorFromRGB24(r.rec.ambient), m->ambient);
    same(ColorFromRGB24(r.rec.diffuse), m->diffuse);
    // The filter colour has no field of its own here; it is a second use of the diffuse colour. A
    // change to how diffuse is converted moves both.
    same(ColorFromRGB24(r.rec.diffuse), m->filter);
    same(ColorFromRGB24(r.rec.specular), m->specular);
    EXPECT_EQ(2.75f, m->wireSize);
}

// The record has no slots, so the log holds nothing but the scalar pass. The slot pass runs after
// it and may zero some of the same settings, which is why this order matters to the slot tests
// below.
TEST_F(MaterialScalars, SettingsComeInTheirOrderWithTheirTimes)
{
    TestRecord r;
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    // Name, then the eighteen settings; -1 marks an operation without time.
    const std::pair<const char *, TimeValue> expected[] = {
        {"SetName", -1},          {"SetShading", -1},      {"SetAmbient", 0},
        {"SetDiffuse", 0},        {"SetFilter", 0},        {"SetSpecular", 0},
        {"SetShininess", 0},      {"SetShinStr", 0},       {"SetOpacity", 0},
        {"SetOpacFalloff", 0},    {"SetFalloffOut", -1},   {"SetSelfIllum", 0},
        {"SetWireSize", 0},       {"SetFaceMap", -1},      {"SetSoften", -1},
        {"SetWire", -1},          {"SetTwoSided", -1},     {"SetTransparencyType", -1},
        {"SetWireUnits", -1},
    };
    // Guards the indexing in the loop and also proves that no further call was made on the
    // material.
    ASSERT_EQ(std::size(expected), m->rec.calls.size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(expected[i].first, m->rec.calls[i].op) << i;
        EXPECT_EQ(expected[i].second, m->rec.calls[i].time) << expected[i].first;
    }
}

// An absent slot must leave its channel without any entry, which is different from a channel
// switched off or given amount 0. The session's texture list shows that no texture was created and
// then dropped either.
TEST_F(MaterialScalars, NoSlotsTouchNoChannel)
{
    TestRecord r;
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    EXPECT_TRUE(m->maps.empty());
    EXPECT_EQ(0, CountOps(m, "SetSubTexmap"));
    EXPECT_EQ(0, CountOps(m, "SetTexmapAmt"));
    EXPECT_EQ(0, CountOps(m, "EnableMap"));
    EXPECT_TRUE(session->textures.empty());
}

// --- Slot amounts and the settings they take over --------------------------------

struct AmountCase {
    const char *name;
    int slot;
    int amount;
    const char *fileName;
    // NoData and NoHostTexture both leave the slot without an SXP block; the latter also starts a
    // host that has no SXP texture. WithData attaches four bytes to the map.
    enum Sxp { NoData, WithData, NoHostTexture } sxp;
    float channelAmount;
    // The record holds transparency 25, self-illumination 40 and shininess
    // strength 71; these are what the material ends with.
    float opacity, selfIllum, shinStrength;
};

// These are the values the settings keep when no slot takes them over: 0.75, 0.4 and 0.71. They
// are computed at start-up, and kAmounts reads them, so they must stay defined above that table.
const float kOpacity = 1.0f - Fraction(25);
const float kSelfIllum = Fraction(40);
const float kShinStr = Fraction(71);

// A shininess map's amount: the strength times the amount fraction times
// the single-precision 0.01, evaluated wider and rounded once.
float ShinAmount(int strength, int percent)
{
    // For strength 71 and 50 percent this is 71 x 0.5 x 0.01f, about 0.355. The strength is
    // multiplied as a whole percentage; turning it into a float fraction first would add a
    // rounding and can change the last bit.
    return static_cast<float>(static_cast<double>(strength) * static_cast<double>(Fraction(percent)) *
                              static_cast<double>(0.01f));
}

// The rules behind the rows: an opacity or self-illumination map below 100 percent zeroes the
// material's own setting, while at 100 or above the opacity stays, as does self-illumination at
// 100. A shininess map zeroes the strength at any amount listed and carries it in its channel
// instead. A bump amount is multiplied by 10, so 37 gives 3.7, unless the map is an SXP texture
// that really got its data, where 37 stays 0.37. Texture, specular and reflection maps take
// nothing over.
const AmountCase kAmounts[] = {
    {"texture 1", 0, 80, "T1.TGA", AmountCase::NoData, Fraction(80), kOpacity, kSelfIllum, kShinStr},
    {"texture 2", 1, 80, "T2.TGA", AmountCase::NoData, Fraction(80), kOpacity, kSelfIllum, kShinStr},
    {"opacity 100", 2, 100, "OP.TGA", AmountCase::NoData, 1.0f, kOpacity, kSelfIllum, kShinStr},
    {"opacity 99", 2, 99, "OP.TGA", AmountCase::NoData, Fraction(99), 0.0f, kSelfIllum, kShinStr},
    {"opacity 0", 2, 0, "OP.TGA", AmountCase::NoData, 0.0f, 0.0f, kSelfIllum, kShinStr},
    {"opacity 150", 2, 150, "OP.TGA", AmountCase::NoData, Fraction(150), kOpacity, kSelfIllum, kShinStr},
    {"bump bitmap 100", 3, 100, "BUMP.TGA", AmountCase::NoData, 10.0f, kOpacity, kSelfIllum, kShinStr},
    {"bump bitmap 37", 3, 37, "BUMP.TGA", AmountCase::NoData, Product(Fraction(37), 10.0f), kOpacity, kSelfIllum, kShinStr},
    {"bump sxp with data", 3, 100, "BUMP.SXP", AmountCase::WithData, 1.0f, kOpacity, kSelfIllum, kShinStr},
    {"bump sxp 37 with data", 3, 37, "BUMP.SXP", AmountCase::WithData, Fraction(37), kOpacity, kSelfIllum, kShinStr},
    {"bump sxp without data", 3, 100, "BUMP.SXP", AmountCase::NoData, 10.0f, kOpacity, kSelfIllum, kShinStr},
    {"bump sxp, no host texture", 3, 100, "BUMP.SXP", AmountCase::NoHostTexture, 10.0f, kOpacity, kSelfIllum, kShinStr},
    {"specular", 4, 60, "GLINT.TGA", AmountCase::NoData, Fraction(60), kOpacity, kSelfIllum, kShinStr},
    {"shininess 100", 5, 100, "SHIN.TGA", AmountCase::NoData, 0.71f, kOpacity, kSelfIllum, 0.0f},
    {"shininess 50", 5, 50, "SHIN.TGA", AmountCase::NoData, ShinAmount(71, 50), kOpacity, kSelfIllum, 0.0f},
    // 33: rounded once, 0.234299988; rounded after each product, 0.234299973.
    {"shininess 33", 5, 33, "SHIN.TGA", AmountCase::NoData, 0.234299988f, kOpacity, kSelfIllum, 0.0f},
    {"shininess 200", 5, 200, "SHIN.TGA", AmountCase::NoData, ShinAmount(71, 200), kOpacity, kSelfIllum, 0.0f},
    {"self-illumination 100", 6, 100, "SELF.TGA", AmountCase::NoData, 1.0f, kOpacity, kSelfIllum, kShinStr},
    {"self-illumination 99", 6, 99, "SELF.TGA", AmountCase::NoData, Fraction(99), kOpacity, 0.0f, kShinStr},
    {"reflection 99", 7, 99, "REFL.TGA", AmountCase::NoData, Fraction(99), kOpacity, kSelfIllum, kShinStr},
    {"reflection 100", 7, 100, "REFL.TGA", AmountCase::NoData, 1.0f, kOpacity, kSelfIllum, kShinStr},
};

// GoogleTest finds this by the type's namespace and prints the name of a failing case instead of
// the struct's raw bytes.
void PrintTo(const AmountCase &c, std::ostream *os)
{
    *os << c.name;
}

class SlotAmounts : public BuilderTest, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(SlotAmounts, ChannelAmountAndMaterialSettings)
{
    const AmountCase &c = GetParam();
    // Must come before the build, because it replaces the session that SetUp started and empties
    // the material table.
    if (c.sxp == AmountCase::NoHostTexture)
        WithoutSxpTextures();
    TestRecord r;
    r.rec.transparency = 25;
    r.rec.selfIllum = 40;
    r.rec.shinStrength = 71;
    r.Map(c.slot, c.fileName, c.amount);
    if (c.sxp == AmountCase::WithData)
        r.MapData(c.slot, {1, 2, 3, 4});
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    // Find does not add an entry for a channel that is absent, so the size check at the end still
    // counts just the channels the builder touched.
    const Channel *ch = Find(m->maps, SlotToChannel(c.slot));
    ASSERT_NE(nullptr, ch);
    ASSERT_TRUE(ch->amount.has_value());
    // The streamed text gives the readable floats, since a failure would otherwise show two bit
    // patterns.
    EXPECT_EQ(Bits(c.channelAmount), Bits(*ch->amount)) << *ch->amount << " want " << c.channelAmount;
    EXPECT_EQ(Bits(c.opacity), Bits(*m->opacity));
    EXPECT_EQ(Bits(c.selfIllum), Bits(*m->selfIllum));
    EXPECT_EQ(Bits(c.shinStrength), Bits(*m->shinStrength));
    EXPECT_EQ(1, ch->enabled);
    // Only this slot's channel is touched.
    EXPECT_EQ(1u, m->maps.size());
}

// Test names may hold only letters, digits and underscores, and must differ within the suite. Case
// names therefore have to stay distinct after the replacement below.
INSTANTIATE_TEST_SUITE_P(Slots, SlotAmounts, ::testing::ValuesIn(kAmounts),
                         [](const ::testing::TestParamInfo<AmountCase> &info) {
                             std::string n;
                             // Turns "bump sxp, no host texture" into "bump_sxp__no_host_texture".
                             // The cast to unsigned char is needed because std::isalnum is
                             // undefined for negative values.
                             for (const char *p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

using MaterialSlots = BuilderTest;

// Opacity and self-illumination are at 50 percent since they are taken over only below 100; the
// shininess map takes its strength over even at 100. Each zeroing must directly precede the
// amount, texture and switch of its own channel.
TEST_F(MaterialSlots, TakenOverSettingsAreZeroedBeforeTheirChannelIsSet)
{
    TestRecord r;
    r.rec.transparency = 25;
    r.Map(2, "OP.TGA", 50);
    r.Map(5, "SHIN.TGA", 100);
    r.Map(6, "SELF.TGA", 50);
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    // Three of the filtered names also occur in the scalar pass, once each, so the list starts
    // with three calls that do not belong to the slots. They are removed next; a further
    // taken-over setting in the filter would change that count.
    std::vector<std::string> ops =
        Ops(m, {"SetOpacity", "SetShinStr", "SetSelfIllum", "SetTexmapAmt", "SetSubTexmap", "EnableMap"});
    // Drop the eighteen settings' own calls.
    ops.erase(ops.begin(), ops.begin() + 3);
    const std::vector<std::string> expected = {
        "SetOpacity", "SetTexmapAmt", "SetSubTexmap", "EnableMap",   // slot 2
        "SetShinStr", "SetTexmapAmt", "SetSubTexmap", "EnableMap",   // slot 5
        "SetSelfIllum", "SetTexmapAmt", "SetSubTexmap", "EnableMap", // slot 6
    };
    EXPECT_EQ(expected, ops);
    // Covers both SetOpacity calls, the one from the scalar pass and the one that zeroes it, and
    // checks that they are made for time 0.
    for (const auto &call : m->rec.calls) {
        if (call.op == "SetTexmapAmt" || call.op == "SetOpacity") {
            EXPECT_EQ(0, call.time) << call.op;
        }
    }
}

// Slot 7 is left out because its map depends on the reflection flags; it has its own cases below.
// Slot 1 is used without slot 0 here, so it feeds channel 1 directly and no composite is made.
TEST_F(MaterialSlots, EachMapSlotFeedsItsChannelWithAFreshBitmap)
{
    const char *files[] = {"T1.TGA", "T2.TGA", "OP.TGA", "BUMP.TGA", "GLINT.TGA", "SHIN.TGA", "SELF.TGA"};
    for (int slot = 0; slot < 7; ++slot) {
        SCOPED_TRACE(slot);
        TestRecord r;
        r.Map(slot, files[slot]);
        MaterialState *m = Build(r);
        ASSERT_NE(nullptr, m);
        BitmapState *b = StateOf<BitmapState>(TextureIn(m, SlotToChannel(slot)));
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(files[slot], b->fileName);
        ASSERT_EQ(1u, m->maps.size());
    }
}

// Being disabled reaches only the channel's switch. The texture is still built and the amount
// still set, with the bump factor included: 60 percent gives 6.0 in slot 3, so switching the
// channel on again in the host restores the map.
TEST_F(MaterialSlots, DisabledSlotKeepsItsTextureAndAmount)
{
    const struct {
        int slot;
        float amount;
    } cases[] = {{0, Fraction(60)}, {1, Fraction(60)}, {3, Product(Fraction(60), 10.0f)}, {7, Fraction(60)}};
    for (const auto &[slot, amount] : cases) {
        SCOPED_TRACE(slot);
        TestRecord r;
        MapSlot &s = r.Map(slot, "ROCK.TGA", 60);
        s.enabled = 0;
        MaterialState *m = Build(r);
        ASSERT_NE(nullptr, m);
        const Channel *ch = Find(m->maps, SlotToChannel(slot));
        ASSERT_NE(nullptr, ch);
        EXPECT_NE(nullptr, StateOf<BitmapState>(ch->texture));
        ASSERT_TRUE(ch->amount.has_value());
        EXPECT_EQ(Bits(amount), Bits(*ch->amount)) << *ch->amount << " want " << amount;
        EXPECT_EQ(0, ch->enabled);
    }
}

// The material's calls of the given operations, each with its channel.
std::vector<std::string> ChannelCalls(const MaterialState *m, const std::vector<std::string> &ops)
{
    // The channel is the text before the first comma of the arguments, so "8, #3" is listed as 8.
    // Arguments without a comma are kept whole, because substr then runs to the end.
    std::vector<std::string> calls;
    for (const auto &call : m->rec.calls) {
        if (std::find(ops.begin(), ops.end(), call.op) != ops.end())
            calls.push_back(call.op + " " + call.args.substr(0, call.args.find(',')));
    }
    return calls;
}

TEST_F(MaterialSlots, SlotsComeInAscendingOrderEachEndingWithItsSwitch)
{
    // The slots are filled in the order 6, 4, 7, 3 on purpose. The expected calls follow the slot
    // index, 3, 4, 6, 7, which are channels 8, 2, 5 and 9.
    TestRecord r;
    r.Map(6, "SELF.TGA");
    r.Map(4, "GLINT.TGA");
    r.Map(7, "REFL.TGA");
    r.Map(3, "BUMP.TGA");
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    const std::vector<std::string> expected = {"SetSubTexmap 8", "EnableMap 8", "SetSubTexmap 2",
                                               "EnableMap 2",    "SetSubTexmap 5", "EnableMap 5",
                                               "SetSubTexmap 9", "EnableMap 9"};
    EXPECT_EQ(expected, ChannelCalls(m, {"EnableMap", "SetSubTexmap"}));
}

// A map slot's channel is given its amount before its texture; the
// reflection channel its texture before its amount.
TEST_F(MaterialSlots, AmountBeforeTextureButForTheReflection)
{
    TestRecord r;
    r.Map(4, "GLINT.TGA");
    r.Map(7, "REFL.TGA");
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    const std::vector<std::string> expected = {"SetTexmapAmt 2", "SetSubTexmap 2", "EnableMap 2",
                                               "SetSubTexmap 9", "SetTexmapAmt 9", "EnableMap 9"};
    EXPECT_EQ(expected, ChannelCalls(m, {"SetTexmapAmt", "SetSubTexmap", "EnableMap"}));
}

// --- Texture 1, texture 2 and the composite -----------------------------------------

// One bitmap in channel 1, with its own amount and no output amount: texture
// 1 or texture 2 alone, or texture 2 when texture 1 comes out null.
TEST_F(MaterialSlots, OneTextureTakesChannelOneAlone)
{
    struct Case {
        const char *name;
        bool withTexture1;
        const char *texture1;
        const char *texture2;
        const char *expectedFile;
        int expectedPercent;
        bool hostHasSxp;
    };
    // In the last case the host has no SXP texture, so T1.SXP yields null and leaves nothing to
    // layer over. Texture 2 then takes the channel with its own 70 percent, just as if slot 0 were
    // empty.
    const Case cases[] = {
        {"texture 1 alone", true, "T1.TGA", nullptr, "T1.TGA", 80, true},
        {"texture 2 alone", false, nullptr, "T2.TGA", "T2.TGA", 70, true},
        {"texture 1 null", true, "T1.SXP", "T2.TGA", "T2.TGA", 70, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new session per case makes the texture count at the end refer to this case alone.
        standin::HostConfig config;
        config.sxpTextures = c.hostHasSxp;
        StartSession(config);
        TestRecord r;
        if (c.withTexture1)
            r.Map(0, c.texture1, 80);
        if (c.texture2)
            r.Map(1, c.texture2, 70);
        MaterialState *m = Build(r);
        ASSERT_NE(nullptr, m);
        BitmapState *t = StateOf<BitmapState>(TextureIn(m, 1));
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(c.expectedFile, t->fileName);
        EXPECT_EQ(Fraction(c.expectedPercent), m->maps[1].amount);
        // With a single texture the amount stays on the channel. An output amount as well would
        // apply the percentage twice.
        EXPECT_FALSE(t->outputAmount.has_value());
        EXPECT_EQ(1u, session->textures.size());
        // Texture 2 alone: its amount is set before its texture is built
        // and again once the texture is in the channel.
        if (!c.withTexture1) {
            EXPECT_EQ(2, CountOps(m, "SetTexmapAmt"));
        }
    }
}

TEST_F(MaterialSlots, BothTexturesMakeAComposite)
{
    TestRecord r;
    r.Map(0, "T1.TGA", 80);
    r.Map(1, "T2.TGA", 30);
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    MultiState *comp = StateOf<MultiState>(TextureIn(m, 1));
    ASSERT_NE(nullptr, comp);
    EXPECT_EQ("Composite", comp->rec.cls);
    EXPECT_EQ(2, comp->subMapCount);
    BitmapState *t1 = StateOf<BitmapState>(comp->subMaps[0].texture);
    BitmapState *t2 = StateOf<BitmapState>(comp->subMaps[1].texture);
    ASSERT_NE(nullptr, t1);
    ASSERT_NE(nullptr, t2);
    EXPECT_EQ("T1.TGA", t1->fileName);
    EXPECT_EQ("T2.TGA", t2->fileName);
    EXPECT_EQ(Fraction(80), t1->outputAmount);
    EXPECT_EQ(Fraction(30), t2->outputAmount);
    EXPECT_EQ(1.0f, m->maps[1].amount);
    EXPECT_EQ(1, m->maps[1].enabled);
    const std::vector<std::string> compOps = {"SetNumSubTexmaps", "SetSubTexmap", "SetSubTexmap"};
    EXPECT_EQ(compOps, Ops(comp));
    EXPECT_EQ("2", comp->rec.calls[0].args);
    // rfind with position 0 can match only at the start, so this is a prefix test. The number
    // after the # identifies the texture and is left open.
    EXPECT_EQ(0u, comp->rec.calls[1].args.rfind("0, #", 0));
    EXPECT_EQ(0u, comp->rec.calls[2].args.rfind("1, #", 0));
    // The output amounts are set with a leading 0.
    ASSERT_EQ(1, CountOps(t1, "SetOutputLevel"));
    for (const auto &call : t1->rec.calls) {
        if (call.op == "SetOutputLevel") {
            EXPECT_EQ(0, call.time);
        }
    }
    // Channel 1: texture 1 with its amount and switch; texture 2's amount,
    // then the composite at 1.0, then texture 2's switch.
    std::vector<std::string> ch1;
    for (const auto &call : m->rec.calls) {
        // GetSubTexmap is matched by name because its argument is a bare "1" with no comma, which
        // the prefix test would miss.
        if (call.args.rfind("1,", 0) == 0 || call.op == "GetSubTexmap")
            ch1.push_back(call.op + "(" + call.args + ")");
    }
    ASSERT_EQ(8u, ch1.size());
    // The composite is made in a second step. Slot 0 first fills channel 1 as if it were alone, at
    // 0.8; slot 1 then reads the channel back, finds a texture there and replaces it with the
    // composite. The order of the slots is therefore essential.
    EXPECT_EQ("SetTexmapAmt(1, " + standin::FormatFloat(Fraction(80)) + ")", ch1[0]);
    EXPECT_EQ(0u, ch1[1].rfind("SetSubTexmap(1, #", 0));
    EXPECT_EQ("EnableMap(1, 1)", ch1[2]);
    EXPECT_EQ("SetTexmapAmt(1, " + standin::FormatFloat(Fraction(30)) + ")", ch1[3]);
    EXPECT_EQ("GetSubTexmap(1)", ch1[4]);
    EXPECT_EQ(0u, ch1[5].rfind("SetSubTexmap(1, #", 0));
    EXPECT_EQ("SetTexmapAmt(1, 1)", ch1[6]);
    EXPECT_EQ("EnableMap(1, 1)", ch1[7]);
}

// The two textures are not treated alike. A null texture 1 drops out, but a null texture 2 still
// leads to a composite, with texture 1 moved to sub-map 0 and its 80 percent moved to its output.
TEST_F(MaterialSlots, NullTexture2StillMakesTheComposite)
{
    WithoutSxpTextures();
    TestRecord r;
    r.Map(0, "T1.TGA", 80);
    r.Map(1, "T2.SXP", 30);
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    MultiState *comp = StateOf<MultiState>(TextureIn(m, 1));
    ASSERT_NE(nullptr, comp);
    EXPECT_EQ("Composite", comp->rec.cls);
    BitmapState *t1 = StateOf<BitmapState>(comp->subMaps[0].texture);
    ASSERT_NE(nullptr, t1);
    EXPECT_EQ(Fraction(80), t1->outputAmount);
    ASSERT_NE(nullptr, Find(comp->subMaps, 1));
    // Tells a sub-map explicitly set to null from one that was never set; the pointer is null in
    // both cases.
    EXPECT_TRUE(comp->subMaps[1].textureSet);
    EXPECT_EQ(nullptr, comp->subMaps[1].texture);
    EXPECT_EQ(1.0f, m->maps[1].amount);
}

TEST_F(MaterialSlots, Texture2DecidesChannelOnesSwitch)
{
    // Columns are the switch of texture 1, that of texture 2 and the expected switch of channel 1.
    // Slot 1 writes the switch last, so in the first row texture 1 is enabled and the whole
    // channel is still off.
    const int cases[][3] = {{1, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    for (const auto &c : cases) {
        TestRecord r;
        r.Map(0, "T1.TGA").enabled = static_cast<uint8_t>(c[0]);
        r.Map(1, "T2.TGA").enabled = static_cast<uint8_t>(c[1]);
        MaterialState *m = Build(r);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(c[2], m->maps[1].enabled) << c[0] << c[1];
    }
}

// The output amount belongs to the outermost texture of the layer, here the mask texture. The
// bitmap inside must have none, or the 80 percent would count twice.
TEST_F(MaterialSlots, MaskedTexture1ReachesTheCompositeAsAMaskTexture)
{
    TestRecord r;
    r.Map(0, "T1.TGA", 80);
    r.Mask(0, "M1.TGA");
    r.Map(1, "T2.TGA", 30);
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    MultiState *comp = StateOf<MultiState>(TextureIn(m, 1));
    ASSERT_NE(nullptr, comp);
    MultiState *mask = StateOf<MultiState>(comp->subMaps[0].texture);
    ASSERT_NE(nullptr, mask);
    EXPECT_EQ("Mask", mask->rec.cls);
    EXPECT_EQ(Fraction(80), mask->outputAmount);
    BitmapState *inner = StateOf<BitmapState>(mask->subMaps[0].texture);
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ("T1.TGA", inner->fileName);
    EXPECT_FALSE(inner->outputAmount.has_value());
    EXPECT_EQ(Fraction(30), StateOf<BitmapState>(comp->subMaps[1].texture)->outputAmount);
}

TEST_F(MaterialSlots, MaskedTexture2ReachesTheCompositeAsAMaskTexture)
{
    TestRecord r;
    r.Map(0, "T1.TGA", 80);
    r.Map(1, "T2.TGA", 30);
    r.Mask(1, "M2.TGA");
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    MultiState *comp = StateOf<MultiState>(TextureIn(m, 1));
    ASSERT_NE(nullptr, comp);
    MultiState *mask = StateOf<MultiState>(comp->subMaps[1].texture);
    ASSERT_NE(nullptr, mask);
    EXPECT_EQ("Mask", mask->rec.cls);
    EXPECT_EQ(Fraction(30), mask->outputAmount);
}

// --- Masks --------------------------------------------------------------------------

TEST_F(MaterialSlots, MaskWithAnEmptyFileNameAddsNothing)
{
    TestRecord r;
    MapSlot &s = r.Map(4, "GLINT.TGA");
    // The mask has flags and an offset but no file name. The name alone decides whether a mask is
    // built, so these parameters must not bring one about.
    s.mask.tiling = TF_TINT | TF_RGB_TINT;
    s.mask.uOffset = 0.5f;
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    EXPECT_NE(nullptr, StateOf<BitmapState>(TextureIn(m, 2)));
    EXPECT_EQ(1u, session->textures.size());
}

// The mask texture holds the map as sub-map 0 and the mask's bitmap as sub-map 1, and takes the
// map's place in the channel. The 40 percent stays on the channel, since no composite is involved.
TEST_F(MaterialSlots, MaskWrapsTheMapsTexture)
{
    TestRecord r;
    r.Map(4, "GLINT.TGA", 40);
    r.Mask(4, "MASK.TGA");
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    MultiState *mask = StateOf<MultiState>(TextureIn(m, 2));
    ASSERT_NE(nullptr, mask);
    EXPECT_EQ("Mask", mask->rec.cls);
    BitmapState *map = StateOf<BitmapState>(mask->subMaps[0].texture);
    BitmapState *mt = StateOf<BitmapState>(mask->subMaps[1].texture);
    ASSERT_NE(nullptr, map);
    ASSERT_NE(nullptr, mt);
    EXPECT_EQ("GLINT.TGA", map->fileName);
    EXPECT_EQ("MASK.TGA", mt->fileName);
    // Sub-map 1 (the mask) first, then sub-map 0.
    ASSERT_EQ(2u, mask->rec.calls.size());
    EXPECT_EQ("SetSubTexmap", mask->rec.calls[0].op);
    EXPECT_EQ(0u, mask->rec.calls[0].args.rfind("1, #", 0));
    EXPECT_EQ("SetSubTexmap", mask->rec.calls[1].op);
    EXPECT_EQ(0u, mask->rec.calls[1].args.rfind("0, #", 0));
    EXPECT_EQ(Fraction(40), m->maps[2].amount);
    // Map, mask texture, mask's bitmap, made in that order: nothing more.
    ASSERT_EQ(3u, session->textures.size());
    // The session keeps textures in the order they were made. The map is finished before it is
    // known to be wrapped, and the mask's bitmap is made last, although it is the first to be put
    // into the mask texture.
    EXPECT_EQ(map, session->textures[0].get());
    EXPECT_EQ(mask, session->textures[1].get());
    EXPECT_EQ(mt, session->textures[2].get());
}

TEST_F(MaterialSlots, MaskGetsTheMasksParametersNotTheMaps)
{
    TestRecord r;
    MapSlot &s = r.Map(4, "GLINT.TGA");
    // Map and mask get opposite settings, so any mix-up shows: the mirrored map must read tiling
    // 12 without inversion, the mask tiling 0 with inversion and the offset 0.5.
    s.map.tiling = TF_MIRROR;
    r.Mask(4, "MASK.TGA");
    s.mask.tiling = TF_NO_TILE | TF_INVERT;
    s.mask.uOffset = 0.5f;
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    MultiState *mask = StateOf<MultiState>(TextureIn(m, 2));
    ASSERT_NE(nullptr, mask);
    BitmapState *map = StateOf<BitmapState>(mask->subMaps[0].texture);
    BitmapState *mt = StateOf<BitmapState>(mask->subMaps[1].texture);
    ASSERT_NE(nullptr, map);
    ASSERT_NE(nullptr, mt);
    EXPECT_EQ(12, map->uvgen.tiling);
    EXPECT_EQ(0, map->texout.invert);
    EXPECT_EQ(0, mt->uvgen.tiling);
    EXPECT_EQ(1, mt->texout.invert);
    EXPECT_EQ(0.5f, mt->uvgen.uOffset);
}

TEST_F(MaterialSlots, MaskOnlySlotWrapsABitmapWithAnEmptyName)
{
    TestRecord r;
    // Slot, not Map, so the map's file name stays at its empty default. An empty map name does not
    // stop the build, unlike an empty mask name: a bitmap with no file is made and then wrapped.
    MapSlot &s = r.Slot(6);
    s.enabled = 1;
    r.Mask(6, "MASK.TGA");
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    MultiState *mask = StateOf<MultiState>(TextureIn(m, 5));
    ASSERT_NE(nullptr, mask);
    BitmapState *map = StateOf<BitmapState>(mask->subMaps[0].texture);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ("", map->fileName);
}

TEST_F(MaterialSlots, MaskAroundANullTexture)
{
    WithoutSxpTextures();
    TestRecord r;
    r.Map(4, "GLINT.SXP");
    r.Mask(4, "MASK.SXP");
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    MultiState *mask = StateOf<MultiState>(TextureIn(m, 2));
    ASSERT_NE(nullptr, mask);
    // Both entries are looked up before they are indexed, so a sub-map the builder never touched
    // fails here. Null textures must be passed on as they are; the mask texture is made
    // regardless.
    ASSERT_NE(nullptr, Find(mask->subMaps, 0));
    ASSERT_NE(nullptr, Find(mask->subMaps, 1));
    EXPECT_TRUE(mask->subMaps[0].textureSet);
    EXPECT_TRUE(mask->subMaps[1].textureSet);
    EXPECT_EQ(nullptr, mask->subMaps[0].texture);
    EXPECT_EQ(nullptr, mask->subMaps[1].texture);
}

TEST_F(MaterialSlots, MaskedNullTexture1StillCountsAsTexture1)
{
    // The mask texture is what stands in channel 1, so texture 2 layers over it.
    WithoutSxpTextures();
    // Compare the case "texture 1 null" above: without a mask the same missing SXP texture lets
    // texture 2 have the channel alone.
    TestRecord r;
    r.Map(0, "T1.SXP", 80);
    r.Mask(0, "M1.TGA");
    r.Map(1, "T2.TGA", 30);
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    MultiState *comp = StateOf<MultiState>(TextureIn(m, 1));
    ASSERT_NE(nullptr, comp);
    EXPECT_EQ("Composite", comp->rec.cls);
    // Recorded gives access to the class name whatever the texture's kind is.
    EXPECT_EQ("Mask", StateOf<Recorded>(comp->subMaps[0].texture)->rec.cls);
}

// The choice of bump factor looks at the map's own SXP data. Here only the mask has data, so 100
// percent must still give 10.0 and not 1.0.
TEST_F(MaterialSlots, MasksSxpDataDoesNotChangeTheBumpAmount)
{
    TestRecord r;
    r.Map(3, "BUMP.TGA", 100);
    r.Mask(3, "MASK.SXP");
    r.MaskData(3, {9, 9});
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(10.0f, m->maps[8].amount);
    MultiState *mask = StateOf<MultiState>(TextureIn(m, 8));
    ASSERT_NE(nullptr, mask);
    SxpState *sxp = StateOf<SxpState>(mask->subMaps[1].texture);
    ASSERT_NE(nullptr, sxp);
    EXPECT_TRUE(sxp->dataSet);
}

// --- The reflection slot ---------------------------------------------------------------

struct ReflectionCase {
    const char *name;
    uint16_t tiling;
    int32_t size, nth; // 0: leave the defaults
    const char *cls;
    // The size is compared for cubic maps only, and the other two for cubic and mirror maps; rows
    // of other kinds hold 0 there.
    int wantSize, wantRerender, wantNth;
};

// The automatic flag decides first: without it the mirror and first-frame flags have no effect and
// the slot is an ordinary bitmap. With it the mirror flag picks the flat mirror over the cubic
// map, and first-frame-only turns re-rendering off. Defaults are size 100 and every frame. The
// last row adds a bit above the low byte, which must not alter the result.
const ReflectionCase kReflections[] = {
    {"bitmap", 0, 0, 0, "BitmapTex", 0, 0, 0},
    {"first frame only, not automatic", CF_FIRST_FRAME_ONLY, 0, 0, "BitmapTex", 0, 0, 0},
    {"mirror, not automatic", CF_MIRROR, 0, 0, "BitmapTex", 0, 0, 0},
    {"cubic defaults", CF_AUTOMATIC, 0, 0, "StdCubic", 100, 1, 1},
    {"cubic given", CF_AUTOMATIC, 256, 5, "StdCubic", 256, 1, 5},
    {"cubic first frame", CF_AUTOMATIC | CF_FIRST_FRAME_ONLY, 0, 0, "StdCubic", 100, 0, 1},
    {"mirror", CF_AUTOMATIC | CF_MIRROR, 0, 0, "StdMirror", 0, 1, 1},
    {"mirror given", CF_AUTOMATIC | CF_MIRROR, 64, 3, "StdMirror", 0, 1, 3},
    {"mirror first frame", CF_AUTOMATIC | CF_MIRROR | CF_FIRST_FRAME_ONLY, 0, 0, "StdMirror", 0, 0, 1},
    {"high byte ignored", 0x0100 | CF_AUTOMATIC, 0, 0, "StdCubic", 100, 1, 1},
};

void PrintTo(const ReflectionCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReflectionSlot : public BuilderTest, public ::testing::WithParamInterface<ReflectionCase> {};

TEST_P(ReflectionSlot, MakesTheRightMap)
{
    const ReflectionCase &c = GetParam();
    TestRecord r;
    // Reaches the bitmap kind as a blur offset of 40 x 0.0025 + 0.001, that is 0.101. It is set
    // for every case, though only the bitmap branch looks at it.
    r.rec.reflectBlur = 40;
    MapSlot &s = r.Map(7, "REFL.TGA", 60);
    s.map.tiling = c.tiling;
    if (c.size)
        s.map.cubicSize = c.size;
    if (c.nth)
        s.map.cubicNth = c.nth;
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    Texmap *t = TextureIn(m, 9);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(c.cls, StateOf<Recorded>(t)->rec.cls);
    EXPECT_EQ(Fraction(60), m->maps[9].amount);
    EXPECT_EQ(1, m->maps[9].enabled);
    EXPECT_EQ(1u, session->textures.size());
    // The chain relies on StateOf giving null for a texture of another class. The class name has
    // already been compared, so each branch merely checks the settings of its kind.
    if (auto *b = StateOf<BitmapState>(t)) {
        EXPECT_EQ("REFL.TGA", b->fileName);
        EXPECT_EQ(1, b->generalSetting);
        EXPECT_EQ(Bits(40.0f * 0.0025f + 0.001f), Bits(*b->uvgen.blurOffset));
    } else if (auto *cube = StateOf<CubicState>(t)) {
        EXPECT_EQ(c.wantSize, cube->size);
        EXPECT_EQ(c.wantRerender, cube->rerender);
        EXPECT_EQ(c.wantNth, cube->nthFrame);
        const std::vector<std::string> ops = {"SetSize", "SetDoNth", "SetNth"};
        // The full call list is compared, so an additional setter on the cubic map would fail as
        // well as a missing one. The mirror has the same list without the size.
        EXPECT_EQ(ops, Ops(cube));
        EXPECT_EQ(0, cube->rec.calls[0].time);
    } else if (auto *mirror = StateOf<MirrorState>(t)) {
        EXPECT_EQ(c.wantRerender, mirror->rerender);
        EXPECT_EQ(c.wantNth, mirror->nthFrame);
        const std::vector<std::string> ops = {"SetDoNth", "SetNth"};
        EXPECT_EQ(ops, Ops(mirror));
    } else {
        ADD_FAILURE() << "unexpected texture class";
    }
}

INSTANTIATE_TEST_SUITE_P(Slot7, ReflectionSlot, ::testing::ValuesIn(kReflections),
                         [](const ::testing::TestParamInfo<ReflectionCase> &info) {
                             std::string n;
                             for (const char *p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST_F(MaterialSlots, ReflectionMaskWrapsTheAutomaticMap)
{
    TestRecord r;
    MapSlot &s = r.Map(7, "", 100);
    // An automatic map is rendered by the host and needs no file, hence the empty name above. The
    // mask is wrapped around it just as around a bitmap.
    s.map.tiling = CF_AUTOMATIC;
    r.Mask(7, "MASK.TGA");
    MaterialState *m = Build(r);
    ASSERT_NE(nullptr, m);
    MultiState *mask = StateOf<MultiState>(TextureIn(m, 9));
    ASSERT_NE(nullptr, mask);
    EXPECT_EQ("Mask", mask->rec.cls);
    EXPECT_NE(nullptr, StateOf<CubicState>(mask->subMaps[0].texture));
    BitmapState *mt = StateOf<BitmapState>(mask->subMaps[1].texture);
    ASSERT_NE(nullptr, mt);
    EXPECT_EQ("MASK.TGA", mt->fileName);
    // The mask is an ordinary bitmap, not a reflection bitmap.
    EXPECT_FALSE(mt->generalSetting.has_value());
    EXPECT_TRUE(mt->uvgen.tiling.has_value());
}

// --- The record and the table ------------------------------------------------------------

TEST_F(MaterialSlots, RecordIsLeftAsItWas)
{
    TestRecord r;
    CopyName(r.rec.name, "UNCHANGED");
    r.rec.transparency = 40;
    for (int i = 0; i < kSlotCount; ++i)
        r.Map(i, i == 3 ? "B.SXP" : "X.TGA", 50 + i);
    r.MapData(3, {5, 6, 7});
    r.Mask(0, "M.TGA");
    r.Slot(7).map.tiling = CF_AUTOMATIC;
    // This copy takes the slot pointers but not what they point to. The slots, and the bytes of
    // the SXP block, are therefore saved separately below.
    MaterialRecord before = r.rec;
    std::vector<MapSlot> slots;
    for (int i = 0; i < kSlotCount; ++i)
        slots.push_back(*r.rec.maps[i]);
    const SxpBlock *data = r.rec.maps[3]->map.sxpData;
    // Comparing the slots covers just the pointer to the block, so a builder that altered the data
    // in place would go unnoticed without this copy.
    const std::vector<unsigned char> bytes(data->Data(), data->Data() + data->count);
    Build(r);
    EXPECT_EQ(0, std::memcmp(&before, &r.rec, sizeof before));
    for (int i = 0; i < kSlotCount; ++i)
        EXPECT_EQ(0, std::memcmp(&slots[i], r.rec.maps[i], sizeof(MapSlot))) << i;
    EXPECT_EQ(bytes, std::vector<unsigned char>(data->Data(), data->Data() + data->count));
}

TEST_F(MaterialSlots, EveryCallAppendsOneMaterialInOrder)
{
    const char *names[] = {"FIRST", "SECOND", "THIRD"};
    for (const char *n : names) {
        // The record is destroyed at the end of each pass. The materials examined afterwards must
        // therefore hold their own copy of the name.
        TestRecord r;
        CopyName(r.rec.name, n);
        r.Map(0, "T.TGA");
        EXPECT_EQ(1, BuildStandardMaterial(&r.rec));
    }
    ASSERT_EQ(3, MaterialTableCount());
    ASSERT_EQ(3u, session->materials.size());
    for (int i = 0; i < 3; ++i) {
        MaterialState *m = StateOf<MaterialState>(MaterialTableAt(i));
        ASSERT_NE(nullptr, m);
        EXPECT_STREQ(names[i], m->name.data());
        // The table entry and the host's material must be the same object, so the table gains
        // neither duplicates nor a different order.
        EXPECT_EQ(session->materials[static_cast<size_t>(i)].get(), m);
    }
    EXPECT_EQ(0, standin::AssertionFailures());
}

} // namespace
} // namespace bt
