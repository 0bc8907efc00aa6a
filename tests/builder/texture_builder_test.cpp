// The texture builder: reflection bitmaps, SXP textures, plain bitmaps and
// the mix and tint wrappers; and the SXP file-name test.
#include <cmath>

#include "builder_test_support.h"

namespace bt {
namespace {

// Holds the inputs that outlive a single build: the material record and the flag the builder
// writes. Tests change the record, call Make, then read the flag from applied.
class TextureBuilder : public BuilderTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, and the record is then put in its initial state so that a
        // test needs to set just the fields it is about.
        BuilderTest::SetUp();
        InitMaterialRecord(&record);
    }
    // Runs the builder with applied preset to flag. The default 7 is neither of the two results
    // the tests expect, 0 and 1, so a builder that left the flag unwritten would be noticed.
    Texmap *Make(const MapParams &p, int flag = 7)
    {
        applied = flag;
        return BuildTexture(&p, &record, &applied);
    }
    // Starts from the default parameters of the slot and replaces just the file name. Any SXP data
    // is attached by the caller, who has to keep the block alive until Make returns.
    static MapParams Named(const char *fileName, int slot = 0)
    {
        MapParams p = DefaultParams(slot);
        CopyName(p.fileName, fileName);
        return p;
    }

    MaterialRecord record;
    int applied = 0;
};

// --- Reflection bitmap ------------------------------------------------------------

TEST_F(TextureBuilder, ReflectionBlurGivesTheSecondBlurSetting)
{
    // Exact single-precision results; NAN: only the definition applies.
    // 20: rounded once 0.051, rounded after the product too 0.050999995.
    const std::pair<int16_t, float> cases[] = {
        {0, 0.001f}, {50, 0.126f}, {100, 0.251f}, {20, 0.051f}, {-40, NAN}, {37, NAN}, {32767, NAN}};
    for (const auto &c : cases) {
        // Negative and large values pass through unclamped: -40 gives about -0.099 and 32767 about
        // 81.92.
        record.reflectBlur = c.first;
        BitmapState *b = StateOf<BitmapState>(Make(Named("SKY.TGA", kReflectionSlot)));
        ASSERT_NE(nullptr, b);
        ASSERT_TRUE(b->uvgen.blurOffset.has_value());
        if (!std::isnan(c.second)) {
            // Comparing bit patterns tells neighbouring floats apart, which a tolerant comparison
            // would not; 0.051 and 0.050999995 must count as different here.
            EXPECT_EQ(Bits(c.second), Bits(*b->uvgen.blurOffset)) << c.first;
        }
        // Blur times 0.0025f plus 0.001f, evaluated wider and rounded once.
        const float oracle = static_cast<float>(static_cast<double>(c.first) * static_cast<double>(0.0025f) +
                                                static_cast<double>(0.001f));
        EXPECT_EQ(Bits(oracle), Bits(*b->uvgen.blurOffset)) << c.first;
    }
}

TEST_F(TextureBuilder, ReflectionBitmapGetsOnlyItsOwnSettings)
{
    record.reflectBlur = 20;
    MapParams p = Named("SKY.TGA", kReflectionSlot);
    // This offset and the map's own blur are set so that forwarding either to the reflection
    // bitmap would show up in the checks below.
    p.uOffset = 0.5f;
    p.blur = 0.3f;
    BitmapState *b = StateOf<BitmapState>(Make(p));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("SKY.TGA", b->fileName);
    EXPECT_EQ(1, b->generalSetting);
    const std::vector<std::string> ops = {"SetMapName", "GetUVGen", "SetBlurOffs", "InitSlotType"};
    // The list is the complete call sequence, so an extra setter fails as surely as a missing one.
    EXPECT_EQ(ops, Ops(b));
    // Call 2 is SetBlurOffs, the one setter in the sequence that is checked for a time; it must be
    // made at time 0.
    EXPECT_EQ(0, b->rec.calls[2].time);
    EXPECT_FALSE(b->uvgen.uOffset.has_value());
    EXPECT_FALSE(b->uvgen.blur.has_value());
    EXPECT_FALSE(b->uvgen.tiling.has_value());
    EXPECT_FALSE(b->alphaSource.has_value());
    EXPECT_EQ(0, applied);
}

TEST_F(TextureBuilder, ReflectionIgnoresSxpNamesAndWrappers)
{
    const uint16_t tilings[] = {0, TF_TINT, TF_RGB_TINT, TF_TINT | TF_RGB_TINT, 0xFFFF};
    for (uint16_t tiling : tilings) {
        // A new session for each tiling value keeps the texture count below at 1, the bitmap
        // alone; a wrapper would make it 2.
        StartSession(standin::HostConfig());
        MapParams p = Named("ROCK.SXP", kReflectionSlot);
        p.tiling = tiling;
        // Data is supplied on purpose: in the reflection slot an SXP name still makes a bitmap,
        // the block is not applied, and the flag ends at 0.
        const SxpData data = NewSxpBlock({1, 2});
        p.sxpData = data.get();
        Texmap *t = Make(p);
        BitmapState *b = StateOf<BitmapState>(t);
        ASSERT_NE(nullptr, b) << tiling;
        EXPECT_EQ("ROCK.SXP", b->fileName);
        EXPECT_EQ(1u, session->textures.size()) << tiling;
        EXPECT_EQ(0, applied);
    }
}

// --- SXP texture ----------------------------------------------------------------------

TEST_F(TextureBuilder, SxpTextureReceivesTheDataAfterTheCount)
{
    MapParams p = Named("MARBLE.SXP");
    const SxpData data = NewSxpBlock({0xDE, 0xAD, 0xBE, 0xEF, 0x01});
    // The parameters hold a plain pointer to the block, while data keeps it alive for the whole
    // test.
    p.sxpData = data.get();
    SxpState *s = StateOf<SxpState>(Make(p, 0));
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("MARBLE.SXP", s->madeFor.data());
    EXPECT_TRUE(s->dataSet);
    EXPECT_STREQ("MARBLE.SXP", s->dataName.data());
    // Exactly the five payload bytes must arrive, with no count among them. The flag went in as 0,
    // so the 1 below was written by the builder.
    EXPECT_EQ((standin::SxpBytes{0xDE, 0xAD, 0xBE, 0xEF, 0x01}), s->data);
    EXPECT_EQ(1, applied);
}

TEST_F(TextureBuilder, SxpTextureWithoutDataIsLeftAsMade)
{
    // The flag goes in as 1 and must come back 0. The lower-case name also shows that the SXP
    // route does not depend on case.
    SxpState *s = StateOf<SxpState>(Make(Named("marble.sxp"), 1));
    ASSERT_NE(nullptr, s);
    EXPECT_FALSE(s->dataSet);
    EXPECT_TRUE(s->rec.calls.empty());
    EXPECT_EQ(0, applied);
}

TEST_F(TextureBuilder, SxpTextureGetsNoBitmapSettings)
{
    MapParams p = Named("MARBLE.SXP");
    // Sets the bitmap switches and moves the coordinates off their defaults, so that any setting
    // passed on to an SXP texture would add a call besides ReadSXPData.
    p.tiling = TF_MIRROR | TF_INVERT | TF_NO_TILE | TF_SUMMED_AREA | TF_ALPHA_SOURCE | TF_IGNORE_ALPHA;
    p.uOffset = 0.3f;
    p.vScale = 4.0f;
    p.angleSin = 1.0f;
    p.angleCos = 0.0f;
    const SxpData data = NewSxpBlock({1});
    p.sxpData = data.get();
    SxpState *s = StateOf<SxpState>(Make(p));
    ASSERT_NE(nullptr, s);
    const std::vector<std::string> ops = {"ReadSXPData"};
    EXPECT_EQ(ops, Ops(s));
    EXPECT_FALSE(s->outputAmount.has_value());
    EXPECT_FALSE(s->generalSetting.has_value());
    EXPECT_EQ(1u, session->textures.size());
}

TEST_F(TextureBuilder, SxpNameWithoutAHostTextureGivesNull)
{
    WithoutSxpTextures();
    MapParams p = Named("MARBLE.SXP");
    const SxpData data = NewSxpBlock({1, 2, 3});
    p.sxpData = data.get();
    // With no texture to receive the block, the flag is cleared from 1 to 0 even though data was
    // given, and null is returned.
    Texmap *t = Make(p, 1);
    EXPECT_EQ(nullptr, t);
    EXPECT_EQ(0, applied);
    EXPECT_TRUE(session->textures.empty());
}

// --- Wrappers --------------------------------------------------------------------------

TEST_F(TextureBuilder, TintWrapsANullSxpTexture)
{
    WithoutSxpTextures();
    MapParams p = Named("MARBLE.SXP");
    p.tiling = TF_RGB_TINT;
    // The wrapper is made even when the inner texture is null, so a caller can get a non-null
    // result that holds no usable map.
    MultiState *tint = StateOf<MultiState>(Make(p));
    ASSERT_NE(nullptr, tint);
    EXPECT_EQ("Tint", tint->rec.cls);
    ASSERT_NE(nullptr, Find(tint->subMaps, 0));
    // textureSet tells a slot that was explicitly given null from one that was not set at all; the
    // null pointer alone could not.
    EXPECT_TRUE(tint->subMaps[0].textureSet);
    EXPECT_EQ(nullptr, tint->subMaps[0].texture);
    EXPECT_EQ(0, applied);
}

TEST_F(TextureBuilder, MixWrapsAnSxpTextureWithItsData)
{
    MapParams p = Named("MARBLE.SXP");
    p.tiling = TF_TINT;
    const SxpData data = NewSxpBlock({4, 4});
    p.sxpData = data.get();
    MultiState *mix = StateOf<MultiState>(Make(p));
    ASSERT_NE(nullptr, mix);
    EXPECT_EQ("Mix", mix->rec.cls);
    // Mix keeps the wrapped texture in sub-map 2, whereas Tint keeps it in sub-map 0.
    SxpState *s = StateOf<SxpState>(mix->subMaps[2].texture);
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(s->dataSet);
    // Wrapping must not disturb the flag: it reports on the SXP data inside, not on the texture
    // returned.
    EXPECT_EQ(1, applied);
}

// Compares one colour of a wrapper bit for bit. The lookup uses find so that a missing index is
// reported, not inserted. The assertion leaves just this helper, and the calling test carries on
// with its next check.
void ExpectColor(const Color &want, const standin::ColorMap &colors, int i)
{
    const auto it = colors.find(i);
    ASSERT_NE(colors.end(), it) << "colour " << i;
    EXPECT_EQ(Bits(want.r), Bits(it->second.r)) << "colour " << i;
    EXPECT_EQ(Bits(want.g), Bits(it->second.g)) << "colour " << i;
    EXPECT_EQ(Bits(want.b), Bits(it->second.b)) << "colour " << i;
}

struct WrapCase {
    const char *name;
    uint16_t tiling;
    const char *cls; // null: no wrapper
};

// With both tint flags set, the mix is chosen and no Tint is made around or inside it. The last
// row sets flags that do not ask for a wrapper.
const WrapCase kWraps[] = {
    {"none", 0, nullptr},
    {"mix", TF_TINT, "Mix"},
    {"tint", TF_RGB_TINT, "Tint"},
    {"mix wins", TF_TINT | TF_RGB_TINT, "Mix"},
    {"decal is no wrapper", TF_DECAL | TF_NO_TILE, nullptr},
};

TEST_F(TextureBuilder, WrapperAroundABitmap)
{
    for (const WrapCase &c : kWraps) {
        SCOPED_TRACE(c.name);
        // Restarting per case makes the texture counts exact: 1 for a bare bitmap, 2 for a bitmap
        // and its wrapper.
        StartSession(standin::HostConfig());
        MapParams p = Named("WOOD.TGA");
        p.tiling = c.tiling;
        // The components differ from one another, so a swapped channel or a colour put in the
        // wrong slot cannot pass.
        p.tint1 = {10, 20, 30};
        p.tint2 = {40, 50, 60};
        p.redTint = {200, 1, 2};
        p.greenTint = {3, 201, 4};
        p.blueTint = {5, 6, 202};
        Texmap *t = Make(p);
        ASSERT_NE(nullptr, t);
        if (!c.cls) {
            EXPECT_NE(nullptr, StateOf<BitmapState>(t));
            EXPECT_EQ(1u, session->textures.size());
            continue;
        }
        MultiState *w = StateOf<MultiState>(t);
        ASSERT_NE(nullptr, w);
        EXPECT_EQ(c.cls, w->rec.cls);
        EXPECT_EQ(2u, session->textures.size());
        if (std::string(c.cls) == "Mix") {
            ASSERT_EQ(2u, w->colors.size());
            ExpectColor(ColorFromRGB24(p.tint1), w->colors, 0);
            ExpectColor(ColorFromRGB24(p.tint2), w->colors, 1);
            ASSERT_EQ(1u, w->subMaps.size());
            EXPECT_NE(nullptr, StateOf<BitmapState>(w->subMaps[2].texture));
            // Colours go in before the sub-map. The sequence also rules out a second SetSubTexmap
            // call, which the size of the map alone would not show.
            const std::vector<std::string> ops = {"SetColor", "SetColor", "SetSubTexmap"};
            EXPECT_EQ(ops, Ops(w));
        } else {
            ASSERT_EQ(3u, w->colors.size());
            ExpectColor(ColorFromRGB24(p.redTint), w->colors, 0);
            ExpectColor(ColorFromRGB24(p.greenTint), w->colors, 1);
            ExpectColor(ColorFromRGB24(p.blueTint), w->colors, 2);
            ASSERT_EQ(1u, w->subMaps.size());
            EXPECT_NE(nullptr, StateOf<BitmapState>(w->subMaps[0].texture));
            const std::vector<std::string> ops = {"SetColor", "SetColor", "SetColor", "SetSubTexmap"};
            EXPECT_EQ(ops, Ops(w));
        }
        // Each colour is set at time 0; the sub-map call is left out of this check.
        for (const auto &call : w->rec.calls) {
            if (call.op == "SetColor") {
                EXPECT_EQ(0, call.time);
            }
        }
    }
}

// --- Plain bitmap ------------------------------------------------------------------------

TEST_F(TextureBuilder, TilingMode)
{
    // Mirror takes precedence: with or without the no-tile flag it gives 12. No-tile alone gives
    // 0, and neither flag gives 3. Decal, invert and tint do not affect the choice.
    const std::pair<uint16_t, int> cases[] = {
        {TF_MIRROR | TF_NO_TILE, 12}, {TF_MIRROR, 12}, {TF_NO_TILE, 0},
        {0, 3},                       {TF_DECAL | TF_NO_TILE, 0}, {TF_INVERT | TF_TINT, 3}};
    for (const auto &c : cases) {
        MapParams p = Named("WOOD.TGA");
        p.tiling = c.first;
        Texmap *t = Make(p);
        BitmapState *b = StateOf<BitmapState>(t);
        // StateOf gives null when the texture is of another kind. The last case sets TF_TINT, so
        // its bitmap has to be fetched from sub-map 2 of the mix.
        if (!b) // under a mix wrapper
            b = StateOf<BitmapState>(StateOf<MultiState>(t)->subMaps[2].texture);
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(c.second, b->uvgen.tiling) << c.first;
    }
}

// One switch of the bitmap: the flag that drives it, the recorded setting to read through a member
// pointer, and the values expected with the flag set and clear.
struct FlagCase {
    const char *name;
    uint16_t flag;
    std::optional<int> BitmapState::*setting; // null: the output inversion
    int whenSet, whenClear;
};

const FlagCase kFlags[] = {
    {"alpha source", TF_ALPHA_SOURCE, &BitmapState::alphaSource, 1, 0},
    {"alpha handling", TF_IGNORE_ALPHA, &BitmapState::alphaHandling, 3, 0},
    {"filtering", TF_SUMMED_AREA, &BitmapState::filtering, 1, 0},
    {"inversion", TF_INVERT, nullptr, 1, 0},
};

TEST_F(TextureBuilder, EachBitmapSwitchFollowsItsFlagAlone)
{
    // Reads the setting a row describes. Inversion is recorded on the output object and not on the
    // bitmap, so it has no member pointer and is picked by the null.
    auto value = [](BitmapState *b, const FlagCase &c) {
        return c.setting ? b->*c.setting : b->texout.invert;
    };
    for (const FlagCase &c : kFlags) {
        SCOPED_TRACE(c.name);
        MapParams set = Named("A.TGA"), clear = Named("A.TGA");
        set.tiling = c.flag;
        // The complement sets every flag except the one under test. The two tint flags are masked
        // out as well, because they would make Make return a wrapper and leave bc null. The cast
        // brings the promoted int back to 16 bits.
        clear.tiling = static_cast<uint16_t>(~c.flag & ~(TF_TINT | TF_RGB_TINT));
        BitmapState *bs = StateOf<BitmapState>(Make(set));
        BitmapState *bc = StateOf<BitmapState>(Make(clear));
        ASSERT_NE(nullptr, bs);
        ASSERT_NE(nullptr, bc);
        EXPECT_EQ(c.whenSet, value(bs, c));
        EXPECT_EQ(c.whenClear, value(bc, c));
        // The other switches must read the opposite way in each bitmap: clear where just c's flag
        // is set, set where just c's flag is missing. Two switches wired to the wrong flags would
        // fail here.
        for (const FlagCase &o : kFlags) {
            if (&o == &c)
                continue;
            EXPECT_EQ(o.whenClear, value(bs, o)) << o.name;
            EXPECT_EQ(o.whenSet, value(bc, o)) << o.name;
        }
    }
}

TEST_F(TextureBuilder, CoordinateSettingsInOrder)
{
    MapParams p = Named("WOOD.TGA");
    p.uOffset = 0.25f;
    // Both offsets get the same value so that the sign is the only difference: U is passed on as
    // 0.25, V is negated to -0.25.
    p.vOffset = 0.25f;
    p.uScale = 2.0f;
    p.vScale = 3.5f;
    BitmapState *b = StateOf<BitmapState>(Make(p, 1));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("WOOD.TGA", b->fileName);
    EXPECT_EQ(0.25f, b->uvgen.uOffset);
    EXPECT_EQ(-0.25f, b->uvgen.vOffset);
    EXPECT_EQ(2.0f, b->uvgen.uScale);
    EXPECT_EQ(3.5f, b->uvgen.vScale);
    EXPECT_EQ(0.0f, b->uvgen.angle);
    EXPECT_EQ(0, applied);
    // The complete order is fixed: bitmap settings first, then the coordinates, then the output. A
    // reordered, added or dropped call fails the comparison.
    const std::vector<std::string> ops = {
        "SetMapName", "SetAlphaSource", "SetAlphaHandling", "SetFilterType", "GetUVGen",
        "SetUOffs",   "SetVOffs",       "SetUScl",          "SetVScl",       "SetAng",
        "SetBlur",    "SetTextureTiling", "GetTexout",      "SetInvert"};
    EXPECT_EQ(ops, Ops(b));
    for (const auto &call : b->rec.calls) {
        const bool timed = call.op == "SetUOffs" || call.op == "SetVOffs" || call.op == "SetUScl" ||
                           call.op == "SetVScl" || call.op == "SetAng" || call.op == "SetBlur";
        // Calls recorded without a time carry -1, so this checks that the six coordinate values
        // are set at time 0 and that the other calls have no time.
        EXPECT_EQ(timed ? 0 : -1, call.time) << call.op;
    }
    // These two settings belong to the reflection bitmap and must stay unset on a plain one.
    EXPECT_FALSE(b->generalSetting.has_value());
    EXPECT_FALSE(b->uvgen.blurOffset.has_value());
}

TEST_F(TextureBuilder, BlurIsOneMoreThanTheMapsBlur)
{
    // The map default is computed as 10 x 0.01 in single precision.
    MapParams defaults = Named("A.TGA");
    BitmapState *b = StateOf<BitmapState>(Make(defaults));
    ASSERT_NE(nullptr, b);
    // The default blur of 0.1 becomes 1.1, and the sum must land on exactly the float nearest 1.1.
    EXPECT_EQ(Bits(1.1f), Bits(*b->uvgen.blur));
    // The sum is not clamped: a blur of -1 gives 0.
    const std::pair<float, float> cases[] = {{0.1f, 1.1f}, {0.0f, 1.0f}, {0.5f, 1.5f}, {-1.0f, 0.0f}};
    for (const auto &c : cases) {
        MapParams p = Named("A.TGA");
        p.blur = c.first;
        BitmapState *bb = StateOf<BitmapState>(Make(p));
        ASSERT_NE(nullptr, bb);
        EXPECT_EQ(Bits(c.second), Bits(*bb->uvgen.blur)) << c.first;
    }
}

TEST_F(TextureBuilder, AngleFromSineAndCosine)
{
    // The reader's storage of a rotation in degrees: the radians at full
    // precision, their sine and cosine rounded to float.
    auto fromDegrees = [](float deg) {
        // Multiplies in double, using the float constant widened, so only the sine and cosine lose
        // precision.
        const double r = static_cast<double>(deg) * static_cast<double>(0.017453292f);
        return std::make_pair(static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r)));
    };
    // 150 right after 30: the same sine, another cosine. 1, 5 and 25: the
    // arc tangent taken in single precision would be a bit off.
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f},           {30.0f, -0.5235988f},  {150.0f, -2.6179938f}, {90.0f, -1.5707964f},
        {180.0f, -3.1415927f},  {270.0f, 1.5707964f},  {-45.0f, 0.7853982f},  {1.0f, -0.017453292f},
        {5.0f, -0.08726646f},   {25.0f, -0.43633232f}};
    // The expected angle is the negated rotation, within half a turn: 30 degrees gives -0.5235988,
    // while 270 has sine -1 and comes out as +1.5707964, a quarter turn the other way.
    for (const auto &c : cases) {
        MapParams p = Named("A.TGA");
        std::tie(p.angleSin, p.angleCos) = fromDegrees(c.first);
        BitmapState *b = StateOf<BitmapState>(Make(p));
        ASSERT_NE(nullptr, b);
        ASSERT_TRUE(b->uvgen.angle.has_value());
        // This comparison allows a few units in the last place, enough for the written decimals;
        // the bit check below then demands the exact float.
        EXPECT_FLOAT_EQ(c.second, *b->uvgen.angle) << c.first << " degrees";
        // Exactly: the arc tangent of the two, negated, rounded once.
        const float exact = static_cast<float>(
            -std::atan2(static_cast<double>(p.angleSin), static_cast<double>(p.angleCos)));
        EXPECT_EQ(Bits(exact), Bits(*b->uvgen.angle)) << c.first << " degrees";
    }
    // 180 degrees: a tiny positive sine keeps the angle just below pi.
    MapParams p = Named("A.TGA");
    std::tie(p.angleSin, p.angleCos) = fromDegrees(180.0f);
    // The sign matters: a positive sine with cosine -1 gives +pi, negated to -pi. A negative sine
    // would turn the result positive and fail the check below.
    ASSERT_GT(p.angleSin, 0.0f);
    BitmapState *b = StateOf<BitmapState>(Make(p));
    EXPECT_LT(*b->uvgen.angle, 0.0f);
    // A sine and cosine both 0 (the reflection map's zeros) give angle 0.
    MapParams z = Named("A.TGA");
    z.angleSin = 0.0f;
    z.angleCos = 0.0f;
    // The negated arc tangent of two zeros can be negative zero, which still compares equal to
    // 0.0f; a bit comparison would be too strict here.
    EXPECT_EQ(0.0f, StateOf<BitmapState>(Make(z))->uvgen.angle);
}

TEST_F(TextureBuilder, FlagIsClearedByEveryCallWithoutData)
{
    MapParams withData = Named("MARBLE.SXP");
    const SxpData data = NewSxpBlock({1});
    withData.sxpData = data.get();
    // Starts from 0 so that the 1 can only come from applying the data. The three calls after it
    // go in with 1 and cover the plain, reflection and SXP routes without data.
    Make(withData, 0);
    EXPECT_EQ(1, applied);
    // The caller's flag is written, whatever it held.
    Make(Named("PLAIN.TGA"), 1);
    EXPECT_EQ(0, applied);
    Make(Named("SKY.TGA", kReflectionSlot), 1);
    EXPECT_EQ(0, applied);
    Make(Named("MARBLE.SXP"), 1);
    EXPECT_EQ(0, applied);
}

TEST_F(TextureBuilder, EveryCallMakesNewTexturesAndLeavesTheParameters)
{
    MapParams p = Named("SAME.TGA");
    p.tiling = TF_TINT;
    // Copies of both inputs are taken before the first build, so that a write by either call is
    // caught.
    const MapParams before = p;
    record.reflectBlur = 12;
    const MaterialRecord recordBefore = record;
    Texmap *a = Make(p);
    Texmap *b = Make(p);
    EXPECT_NE(a, b);
    EXPECT_NE(StateOf<MultiState>(a)->subMaps[2].texture, StateOf<MultiState>(b)->subMaps[2].texture);
    // Two calls, each making a bitmap and a mix, give 4 textures; a cached or shared bitmap would
    // give fewer.
    EXPECT_EQ(4u, session->textures.size());
    // Comparing all the bytes covers the fields this test does not set, too.
    EXPECT_EQ(0, std::memcmp(&before, &p, sizeof p));
    EXPECT_EQ(0, std::memcmp(&recordBefore, &record, sizeof record));
}

TEST_F(TextureBuilder, EmptyNameIsHandedOverUnchanged)
{
    // An empty name is not an SXP name, so it takes the bitmap route and still yields a texture.
    BitmapState *b = StateOf<BitmapState>(Make(Named("")));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("", b->fileName);
}

// --- SXP file names ------------------------------------------------------------------------

TEST(IsSxpFileName, ExtensionComparedInFullIgnoringCase)
{
    // Only the last path component counts, with either slash as separator: "dir.tga/rock.sxp"
    // matches, "maps.sxp/rock" and "rock.sxp/" do not. The extension starts at the last dot, so
    // "a.b.sxp" matches and "rock.sxp.tga" does not. The byte 0xD8 is 'X' with its high bit set
    // and must not be folded into a match.
    const std::pair<const char *, int> cases[] = {
        {"ROCK.SXP", 1},
        {"rock.sxp", 1},
        {"Rock.Sxp", 1},
        {"rOcK.sXp", 1},
        {"a.b.sxp", 1},
        {".sxp", 1},
        {"maps/rock.sxp", 1},
        {"maps\\rock.SXP", 1},
        {"C:\\3DSMAX\\MAPS\\ROCK.SXP", 1},
        {"dir.tga/rock.sxp", 1},
        {"rock.sx", 0},
        {"rock", 0},
        {"rock.sxp.tga", 0},
        {"rock.", 0},
        {"", 0},
        {"a.sxp0000000", 0}, // 12 characters, an 11-character extension
        {"rock.sxpx", 0},
        {"rocksxp", 0},
        {"sxp", 0},
        {"rock.sxp/", 0},
        {"maps.sxp/rock", 0},
        {"maps.sxp\\rock.tga", 0},
        {"rock.s", 0},
        {"rock.s\xd8p", 0},
        {"rock.sxp ", 0},
    };
    // The result is compared with exactly 1 or 0, so another non-zero value for a match would
    // fail. Quoting the name makes the empty and the space-ended cases readable in a failure.
    for (const auto &c : cases)
        EXPECT_EQ(c.second, IsSxpFileName(c.first)) << '"' << c.first << '"';
}

} // namespace
} // namespace bt
