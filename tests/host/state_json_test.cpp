// The session's state as JSON, built through the SDK interfaces the plug-in
// uses and read back with a strict JSON reader.
#include <cmath>
#include <limits>

#include "host_fixture.h"
#include "max.h"
#include "support/chunk_writer.h"

namespace {

using hostjson::Value;
using hosttest::HostTest;
using hosttest::ParseOrFail;

// An empty subclass, so that these tests form their own suite on the shared fixture.
class StateJsonTest : public HostTest {};

// Compares the whole text, so spacing, line breaks and member order are fixed here as well. Lists
// without entries are written as [] instead of being left out, which lets a reader rely on all
// five members.
TEST_F(StateJsonTest, EmptySessionHasEveryTopLevelMember)
{
    EXPECT_EQ(Json({}, {}), "{\n"
                            "  \"imports\": [],\n"
                            "  \"options\": {\"createSceneEntries\": 0, \"newLibrary\": 0},\n"
                            "  \"materials\": [],\n"
                            "  \"library\": [],\n"
                            "  \"scene\": []\n"
                            "}\n");
}

// The quotes in the second file name must be escaped when written, or the strict reader would
// refuse the document. Results and options are compared as text, so 1 may not turn into 1.0 or
// true.
TEST_F(StateJsonTest, ImportsAndOptionsAreWrittenAsGiven)
{
    const Value v = State({{"a.mli", 1}, {"dir/b \"x\".mli", 0}}, {1, 0});
    ASSERT_EQ(v["imports"].items.size(), 2u);
    EXPECT_EQ(v["imports"][0]["file"].text, "a.mli");
    EXPECT_EQ(v["imports"][0]["result"].text, "1");
    EXPECT_EQ(v["imports"][1]["file"].text, "dir/b \"x\".mli");
    EXPECT_EQ(v["imports"][1]["result"].text, "0");
    EXPECT_EQ(v["options"]["createSceneEntries"].text, "1");
    EXPECT_EQ(v["options"]["newLibrary"].text, "0");
    EXPECT_EQ(v.Keys(), (std::vector<std::string>{"imports", "options", "materials", "library", "scene"}));
}

// Searches the raw text with the closing brace right after the name, so a setting written without
// having been set would break the match.
TEST_F(StateJsonTest, MaterialWithOnlyANameHasNoOtherSettings)
{
    StdMat2 *m = NewDefaultStdMat();
    m->SetName(CStr("A"));
    EXPECT_NE(Json().find("{\"id\": 0, \"class\": \"StdMat2\", \"name\": \"A\"}"), std::string::npos)
        << Json();
}

// The name is the exception to the rule that only what was set is written: it is there even if
// SetName was not called, as an empty string.
TEST_F(StateJsonTest, NeverNamedMaterialHasEmptyName)
{
    NewDefaultStdMat();
    const Value v = State();
    EXPECT_EQ(v["materials"][0].Keys(), (std::vector<std::string>{"id", "class", "name"}));
    EXPECT_EQ(v["materials"][0]["name"].text, "");
}

// The setters run in another order than the keys come out: falloffOut is set last but written
// before wireSize. A setting called twice has one key with the later value.
TEST_F(StateJsonTest, SettingsAreInTheirOrderAndLastValueWins)
{
    StdMat2 *m = NewDefaultStdMat();
    m->SetName(CStr("RED"));
    m->SetShading(1);
    m->SetDiffuse(Color(0.5f, 0.5f, 0.5f), 0);
    m->SetDiffuse(Color(1.0f, 0.0f, 0.251f), 0);
    m->SetShininess(0.5f, 0);
    m->SetShininess(0.251f, 0);
    m->SetTwoSided(1);
    m->SetTwoSided(0);
    m->SetWireSize(1.0f, 0);
    m->SetTransparencyType(2);
    m->SetFalloffOut(1);
    const Value mat = State()["materials"][0];
    EXPECT_EQ(mat.Keys(), (std::vector<std::string>{"id", "class", "name", "shading", "diffuse",
                                                    "shininess", "falloffOut", "wireSize", "twoSided",
                                                    "transparencyType"}));
    EXPECT_EQ(mat["diffuse"].items.size(), 3u);
    EXPECT_EQ(mat["diffuse"][0].text, "1");
    EXPECT_EQ(mat["diffuse"][1].text, "0");
    EXPECT_EQ(mat["diffuse"][2].text, "0.251");
    EXPECT_EQ(mat["shininess"].text, "0.251");
    // Setting 0 after 1 writes a 0 and does not drop the key: a key tells that the setter was
    // called, not that the value differs from a default.
    EXPECT_EQ(mat["twoSided"].text, "0");
    EXPECT_EQ(mat["wireSize"].text, "1");
    EXPECT_FALSE(mat.Has("ambient"));
    EXPECT_FALSE(mat.Has("maps"));
}

// Calls each setter once and fixes the full key list with its order. Some keys do not follow the
// setter's name: SetShinStr becomes shinStrength and SetOpacFalloff becomes falloff. A new setting
// needs its place in this list.
TEST_F(StateJsonTest, EveryMaterialSettingHasItsKey)
{
    StdMat2 *m = NewDefaultStdMat();
    m->SetShading(2);
    m->SetAmbient(Color(0.1f, 0.2f, 0.3f), 0);
    m->SetDiffuse(Color(1, 1, 1), 0);
    m->SetFilter(Color(1, 1, 1), 0);
    m->SetSpecular(Color(0.9f, 0.9f, 0.9f), 0);
    m->SetShininess(0.25f, 0);
    m->SetShinStr(0.71f, 0);
    m->SetOpacity(0.75f, 0);
    m->SetOpacFalloff(0.5f, 0);
    m->SetFalloffOut(0);
    m->SetSelfIllum(0.125f, 0);
    m->SetWireSize(2.5f, 0);
    m->SetFaceMap(1);
    m->SetSoften(1);
    m->SetWire(1);
    m->SetTwoSided(1);
    m->SetTransparencyType(1);
    m->SetWireUnits(1);
    // Switching a channel off is enough to make maps appear, with no texture set.
    m->EnableMap(1, 0);
    const Value mat = State()["materials"][0];
    EXPECT_EQ(mat.Keys(),
              (std::vector<std::string>{"id", "class", "name", "shading", "ambient", "diffuse", "filter",
                                        "specular", "shininess", "shinStrength", "opacity", "falloff",
                                        "falloffOut", "selfIllum", "wireSize", "faceMap", "soften",
                                        "wire", "twoSided", "transparencyType", "wireUnits", "maps"}));
    // 0.3f is not exactly 0.3; the text is the shortest decimal that reads back as the same float.
    EXPECT_EQ(mat["ambient"][2].text, "0.3");
    EXPECT_EQ(mat["shinStrength"].text, "0.71");
    EXPECT_EQ(mat["opacity"].text, "0.75");
    EXPECT_EQ(mat["falloff"].text, "0.5");
    EXPECT_EQ(mat["selfIllum"].text, "0.125");
    EXPECT_EQ(mat["wireSize"].text, "2.5");
}

// The text "null" stands for a JSON null, not for a string of that spelling.
struct FloatCase {
    float value;
    const char *text;
};

class FloatFormTest : public HostTest, public testing::WithParamInterface<FloatCase> {};

// Opacity merely carries the value through the writer. The null cases compare kind, because a null
// Value has empty text and would not match the word.
TEST_P(FloatFormTest, FloatsAreShortestSinglePrecisionForm)
{
    StdMat2 *m = NewDefaultStdMat();
    m->SetOpacity(GetParam().value, 0);
    const Value opacity = State()["materials"][0]["opacity"];
    if (std::string(GetParam().text) == "null")
        EXPECT_EQ(opacity.kind, Value::Null);
    else
        EXPECT_EQ(opacity.text, GetParam().text);
}

// 0.25099998712539673f is the same float as 0.251f, so both must print alike. 1/255 needs seven
// significant digits to read back exactly, and -1.5707964 needs eight. Negative zero loses its
// sign.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatFormTest,
    testing::Values(FloatCase{0.251f, "0.251"}, FloatCase{1.0f, "1"}, FloatCase{0.0f, "0"},
                    FloatCase{-0.0f, "0"}, FloatCase{10.0f, "10"}, FloatCase{-0.25f, "-0.25"},
                    FloatCase{0.01f, "0.01"}, FloatCase{0.71f, "0.71"},
                    FloatCase{1.0f / 255.0f, "0.003921569"}, FloatCase{0.25099998712539673f, "0.251"},
                    FloatCase{-1.5707964f, "-1.5707964"}, FloatCase{1.1f, "1.1"},
                    // Values JSON has no number for are written as null.
                    FloatCase{std::numeric_limits<float>::quiet_NaN(), "null"},
                    FloatCase{std::numeric_limits<float>::infinity(), "null"}));

// Each channel is touched through a different setter and must show that one key only. A texture
// set to null is written as null, which differs from channel 8, where no texture was set and the
// key is absent. Channel 2 was only asked about and must not appear at all.
TEST_F(StateJsonTest, ChannelsHoldOnlyWhatWasSet)
{
    StdMat2 *m = NewDefaultStdMat();
    m->SetTexmapAmt(8, 10.0f, 0);
    m->EnableMap(9, 1);
    m->SetSubTexmap(6, nullptr);
    m->GetSubTexmap(2); // asking touches nothing
    const Value maps = State()["materials"][0]["maps"];
    EXPECT_EQ(maps.Keys(), (std::vector<std::string>{"6", "8", "9"}));
    EXPECT_EQ(maps["6"].Keys(), (std::vector<std::string>{"texture"}));
    EXPECT_EQ(maps["6"]["texture"].kind, Value::Null);
    EXPECT_EQ(maps["8"].Keys(), (std::vector<std::string>{"amount"}));
    EXPECT_EQ(maps["8"]["amount"].text, "10");
    EXPECT_EQ(maps["9"].Keys(), (std::vector<std::string>{"enabled"}));
    EXPECT_EQ(maps["9"]["enabled"].text, "1");
}

// Channels are set out of order, and 10 is among them on purpose: sorted as text it would come
// between 1 and 2.
TEST_F(StateJsonTest, ChannelsAreInNumberOrder)
{
    StdMat2 *m = NewDefaultStdMat();
    for (int ch : {9, 1, 10, 2})
        m->EnableMap(ch, 1);
    EXPECT_EQ(State()["materials"][0]["maps"].Keys(), (std::vector<std::string>{"1", "2", "9", "10"}));
}

// Builds a bitmap inside a mix inside a composite on channel 1 of the material, then walks down
// the JSON level by level. Each level checks its full key list, so a setting that leaks in from
// another level would show.
TEST_F(StateJsonTest, NestedTexturesAndNullSubMap)
{
    StdMat2 *m = NewDefaultStdMat();
    BitmapTex *b = NewDefaultBitmapTex();
    b->SetMapName("WOOD.TGA");
    b->SetAlphaSource(0);
    b->SetAlphaHandling(3);
    b->SetFilterType(1);
    StdUVGen *uv = b->GetUVGen();
    uv->SetUOffs(0.25f, 0);
    uv->SetVOffs(-0.25f, 0);
    uv->SetUScl(2.0f, 0);
    uv->SetVScl(0.5f, 0);
    uv->SetAng(-0.5235988f, 0);
    uv->SetBlur(1.1f, 0);
    uv->SetTextureTiling(3);
    b->GetTexout()->SetInvert(1);
    // The second level replaces the first, so outputAmount must read 0.5.
    b->SetOutputLevel(0, 0.0f);
    b->SetOutputLevel(0, 0.5f);

    MultiTex *mix = NewDefaultMixTex();
    mix->SetColor(0, Color(1, 0, 0), 0);
    mix->SetColor(1, Color(0, 0, 1), 0);
    mix->SetSubTexmap(2, b);

    MultiTex *comp = NewDefaultCompositeTex();
    // The count is written because it was set. The mix below sets a sub-map without a count, and
    // its key list has no subMapCount.
    comp->SetNumSubTexmaps(2);
    comp->SetSubTexmap(0, mix);
    comp->SetSubTexmap(1, nullptr);
    m->SetSubTexmap(1, comp);
    m->SetTexmapAmt(1, 1.0f, 0);
    m->EnableMap(1, 1);

    // ch is a copy that lives to the end of the test; c, x and bt are references into it and
    // depend on that.
    const Value ch = State()["materials"][0]["maps"]["1"];
    EXPECT_EQ(ch.Keys(), (std::vector<std::string>{"texture", "amount", "enabled"}));
    const Value &c = ch["texture"];
    EXPECT_EQ(c.Keys(), (std::vector<std::string>{"class", "subMapCount", "subMaps"}));
    EXPECT_EQ(c["class"].text, "Composite");
    EXPECT_EQ(c["subMapCount"].text, "2");
    EXPECT_EQ(c["subMaps"].Keys(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(c["subMaps"]["1"].kind, Value::Null);

    const Value &x = c["subMaps"]["0"];
    EXPECT_EQ(x.Keys(), (std::vector<std::string>{"class", "colors", "subMaps"}));
    EXPECT_EQ(x["class"].text, "Mix");
    // Colours form an object keyed by number, hence the string index first, and each colour is an
    // array of red, green and blue. Colour 1 is blue, so its third entry is 1.
    EXPECT_EQ(x["colors"]["0"][0].text, "1");
    EXPECT_EQ(x["colors"]["1"][2].text, "1");

    // The bitmap sits at index 2, though the mix has nothing at 0 and 1: entries keep their index
    // and are not moved up.
    const Value &bt = x["subMaps"]["2"];
    EXPECT_EQ(bt.Keys(), (std::vector<std::string>{"class", "fileName", "alphaSource", "alphaHandling",
                                                   "filtering", "coords", "output", "outputAmount"}));
    EXPECT_EQ(bt["class"].text, "BitmapTex");
    EXPECT_EQ(bt["fileName"].text, "WOOD.TGA");
    EXPECT_EQ(bt["alphaHandling"].text, "3");
    EXPECT_EQ(bt["coords"].Keys(), (std::vector<std::string>{"uOffset", "vOffset", "uScale", "vScale",
                                                             "angle", "blur", "tiling"}));
    EXPECT_EQ(bt["coords"]["uOffset"].text, "0.25");
    EXPECT_EQ(bt["coords"]["vOffset"].text, "-0.25");
    EXPECT_EQ(bt["coords"]["uScale"].text, "2");
    EXPECT_EQ(bt["coords"]["vScale"].text, "0.5");
    EXPECT_EQ(bt["coords"]["angle"].text, "-0.5235988");
    EXPECT_EQ(bt["coords"]["blur"].text, "1.1");
    EXPECT_EQ(bt["coords"]["tiling"].text, "3");
    EXPECT_EQ(bt["output"]["invert"].text, "1");
    EXPECT_EQ(bt["outputAmount"].text, "0.5");
}

// InitSlotType shows up as generalSetting, and SetBlurOffs as blurOffset, a key apart from the
// blur that SetBlur writes. The other coordinates were not set, so coords holds this one key.
TEST_F(StateJsonTest, ReflectionBitmapCarriesGeneralSettingAndSecondBlur)
{
    StdMat2 *m = NewDefaultStdMat();
    BitmapTex *b = NewDefaultBitmapTex();
    b->SetMapName("SKY.TGA");
    b->GetUVGen()->SetBlurOffs(0.251f, 0);
    b->InitSlotType(1);
    m->SetSubTexmap(9, b);
    const Value t = State()["materials"][0]["maps"]["9"]["texture"];
    EXPECT_EQ(t.Keys(), (std::vector<std::string>{"class", "fileName", "generalSetting", "coords"}));
    EXPECT_EQ(t["generalSetting"].text, "1");
    EXPECT_EQ(t["coords"].Keys(), (std::vector<std::string>{"blurOffset"}));
    EXPECT_EQ(t["coords"]["blurOffset"].text, "0.251");
}

// Setting invert to 0 counts as a setting, so output is written. The next test is its counterpart,
// where the same object is fetched but not changed.
TEST_F(StateJsonTest, InvertSwitchedOffIsStillWritten)
{
    StdMat2 *m = NewDefaultStdMat();
    BitmapTex *b = NewDefaultBitmapTex();
    b->GetTexout()->SetInvert(0);
    m->SetSubTexmap(1, b);
    const Value t = State()["materials"][0]["maps"]["1"]["texture"];
    EXPECT_EQ(t.Keys(), (std::vector<std::string>{"class", "output"}));
    EXPECT_EQ(t["output"]["invert"].text, "0");
}

// GetUVGen and GetTexout hand out objects that can be changed, but fetching them must leave no
// mark. coords and output depend on a setter having been called on them.
TEST_F(StateJsonTest, BitmapWhoseGeneratorWasOnlyAskedForHasNoCoords)
{
    StdMat2 *m = NewDefaultStdMat();
    BitmapTex *b = NewDefaultBitmapTex();
    b->GetUVGen();
    b->GetTexout();
    m->SetSubTexmap(1, b);
    const Value t = State()["materials"][0]["maps"]["1"]["texture"];
    EXPECT_EQ(t.Keys(), (std::vector<std::string>{"class"}));
}

// Covers the remaining texture classes in one state. The mask gets its sub-map 1 before 0, yet
// they are written in index order, and the tint has three colours where the mix above has two.
TEST_F(StateJsonTest, TintMaskAndReflectionMaps)
{
    StdMat2 *m = NewDefaultStdMat();
    MultiTex *tint = NewDefaultTintTex();
    tint->SetColor(0, Color(1, 0, 0), 0);
    tint->SetColor(1, Color(0, 1, 0), 0);
    tint->SetColor(2, Color(0, 0, 1), 0);
    tint->SetSubTexmap(0, nullptr);
    auto *mask = static_cast<Texmap *>(CreateInstance(TEXMAP_CLASS_ID, MASK_CLASS_ID));
    ASSERT_NE(mask, nullptr);
    mask->SetSubTexmap(1, NewDefaultBitmapTex());
    mask->SetSubTexmap(0, tint);
    m->SetSubTexmap(2, mask);

    StdCubic *cubic = NewDefaultStdCubic();
    cubic->SetSize(100, 0);
    cubic->SetDoNth(1);
    cubic->SetNth(1);
    m->SetSubTexmap(9, cubic);
    StdMirror *mirror = NewDefaultStdMirror();
    // The cubic has 1 for both settings, so only the mirror, with 0 and 3, can show that rerender
    // and nthFrame are not swapped.
    mirror->SetDoNth(0);
    mirror->SetNth(3);
    m->SetSubTexmap(5, mirror);

    const Value maps = State()["materials"][0]["maps"];
    const Value &w = maps["2"]["texture"];
    EXPECT_EQ(w["class"].text, "Mask");
    EXPECT_EQ(w["subMaps"].Keys(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(w["subMaps"]["1"]["class"].text, "BitmapTex");
    const Value &t = w["subMaps"]["0"];
    EXPECT_EQ(t["class"].text, "Tint");
    EXPECT_EQ(t["colors"].Keys(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(t["colors"]["1"][1].text, "1");
    EXPECT_EQ(t["subMaps"]["0"].kind, Value::Null);

    const Value &c = maps["9"]["texture"];
    EXPECT_EQ(c.Keys(), (std::vector<std::string>{"class", "size", "rerender", "nthFrame"}));
    EXPECT_EQ(c["class"].text, "StdCubic");
    EXPECT_EQ(c["size"].text, "100");
    const Value &r = maps["5"]["texture"];
    // No size here, as none was set on the mirror.
    EXPECT_EQ(r.Keys(), (std::vector<std::string>{"class", "rerender", "nthFrame"}));
    EXPECT_EQ(r["class"].text, "StdMirror");
    EXPECT_EQ(r["rerender"].text, "0");
    EXPECT_EQ(r["nthFrame"].text, "3");
}

// The bitmap is fetched back from the channel and put under a composite that then takes its place.
// The channel must show the composite alone, and the bitmap must live on inside it with its file
// name.
TEST_F(StateJsonTest, ReplacedSubMapShowsOnlyTheLastTexture)
{
    StdMat2 *m = NewDefaultStdMat();
    BitmapTex *first = NewDefaultBitmapTex();
    first->SetMapName("ONE.TGA");
    m->SetSubTexmap(1, first);
    MultiTex *comp = NewDefaultCompositeTex();
    comp->SetSubTexmap(0, m->GetSubTexmap(1));
    m->SetSubTexmap(1, comp);
    const Value t = State()["materials"][0]["maps"]["1"]["texture"];
    EXPECT_EQ(t["class"].text, "Composite");
    EXPECT_EQ(t["subMaps"]["0"]["fileName"].text, "ONE.TGA");
}

// The mix is its own sub-map 2, so a writer that simply followed sub-maps would not end. The inner
// mention has its class and a cycle mark of 1 where its contents would be.
TEST_F(StateJsonTest, TextureThatHoldsItselfIsWrittenOnce)
{
    StdMat2 *m = NewDefaultStdMat();
    MultiTex *mix = NewDefaultMixTex();
    mix->SetSubTexmap(2, mix);
    m->SetSubTexmap(1, mix);
    const Value t = State()["materials"][0]["maps"]["1"]["texture"];
    EXPECT_EQ(t["class"].text, "Mix");
    EXPECT_EQ(t["subMaps"]["2"]["class"].text, "Mix");
    EXPECT_EQ(t["subMaps"]["2"]["cycle"].text, "1");
}

TEST_F(StateJsonTest, NamesAreEscapedIntoValidJson)
{
    StdMat2 *m = NewDefaultStdMat();
    // The literal is split before the e because a hex escape takes every hex digit that follows;
    // joined, \x1f and e would be read as one number.
    m->SetName(CStr("q\"b\\n\nt\tc\x01\x1f" "e\xe9\xff"));
    BitmapTex *b = NewDefaultBitmapTex();
    b->SetMapName("C:\\MAPS\\\x80.TGA");
    m->SetSubTexmap(1, b);
    const std::string text = Json();
    EXPECT_NE(text.find(R"("name": "q\"b\\n\nt\tc\u0001\u001fe\u00e9\u00ff")"), std::string::npos) << text;
    const Value v = ParseOrFail(text);
    EXPECT_EQ(v["materials"][0]["name"].text, "q\"b\\n\nt\tc\x01\x1f" "e\xc3\xa9\xc3\xbf");
    EXPECT_EQ(v["materials"][0]["maps"]["1"]["texture"]["fileName"].text, "C:\\MAPS\\\xc2\x80.TGA");
}

TEST_F(StateJsonTest, SxpTextureShowsItsFileNameAndData)
{
    StdMat2 *m = NewDefaultStdMat();
    Tex3D *made = GetSXPReaderClass("ROCK.SXP");
    ASSERT_NE(made, nullptr);
    Tex3D *bare = GetSXPReaderClass("BARE.SXP");
    // The first four bytes are the length 9, lowest byte first, and the data follows. ReadSXPData
    // gets a pointer to the data, just past the length, and no size argument, so the size has to
    // come from the bytes before the pointer.
    const char block[] = {9, 0, 0, 0, '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    std::vector<char> copy(block, block + sizeof block);
    made->ReadSXPData("ROCK.SXP", copy.data() + 4);
    m->SetSubTexmap(1, made);
    m->SetSubTexmap(8, bare);
    const Value maps = State()["materials"][0]["maps"];
    const Value &t = maps["1"]["texture"];
    EXPECT_EQ(t.Keys(), (std::vector<std::string>{"class", "fileName", "sxpData"}));
    EXPECT_EQ(t["class"].text, "Tex3D");
    EXPECT_EQ(t["fileName"].text, "ROCK.SXP");
    EXPECT_EQ(t["sxpData"]["fileName"].text, "ROCK.SXP");
    EXPECT_EQ(t["sxpData"]["size"].text, "9");
    EXPECT_EQ(t["sxpData"]["crc32"].text, "cbf43926"); // the CRC-32 check value of "123456789"
    // ReadSXPData was not called on this one, so it has a file name but no sxpData.
    EXPECT_EQ(maps["8"]["texture"].Keys(), (std::vector<std::string>{"class", "fileName"}));
}

// The unused material takes id 0, so the node's material must be written as 1; a forgotten or
// default 0 would be noticed. The position comes from the matrix given to SetTransform, and the
// search covers the whole node entry in one piece, which fixes the key order.
TEST_F(StateJsonTest, SceneNodeWithSphereAndMaterial)
{
    StdMat2 *unused = NewDefaultStdMat();
    StdMat2 *m = NewDefaultStdMat();
    (void)unused;
    m->SetName(CStr("RED"));
    ImpInterface *ii = session->Import();
    ImpNode *node = ii->CreateNode();
    ASSERT_NE(node, nullptr);
    auto *sphere = static_cast<GenSphere *>(CreateInstance(GEOMOBJECT_CLASS_ID, SPHERE_CLASS_ID));
    ASSERT_NE(sphere, nullptr);
    sphere->SetParams(1.0f, 24, 1, 1, 0.0f, 0, 0);
    node->Reference(sphere);
    node->SetTransform(0, TransMatrix(Point3(4.0f, 2.0f, 0.0f)));
    node->SetName("RED");
    node->GetINode()->SetMtl(m);
    ii->AddNodeToScene(node);

    // A node with nothing set still has all its keys, with an empty name and null for material and
    // object.
    ImpNode *bare = ii->CreateNode();
    ii->AddNodeToScene(bare);
    ImpNode *never = ii->CreateNode(); // made but not added: not in the scene
    (void)never;

    const std::string text = Json();
    EXPECT_NE(text.find("{\"name\": \"RED\", \"position\": [4, 2, 0], \"material\": 1, \"object\": "
                        "{\"class\": \"Sphere\", \"radius\": 1, \"segments\": 24, \"smooth\": 1, "
                        "\"mapCoords\": 1, \"extra\": [0, 0, 0]}}"),
              std::string::npos)
        << text;
    const Value scene = ParseOrFail(text)["scene"];
    ASSERT_EQ(scene.items.size(), 2u);
    EXPECT_EQ(scene[1]["name"].text, "");
    EXPECT_EQ(scene[1]["material"].kind, Value::Null);
    EXPECT_EQ(scene[1]["object"].kind, Value::Null);
}

// Each sphere parameter has its own key: no two of them given alike.
TEST_F(StateJsonTest, SphereParamsEachHaveTheirOwnKey)
{
    // Where two parameters of a kind stand side by side they differ: smooth is 0 and mapCoords 1,
    // squash 1 and recenter 0. Swapping either pair would fail.
    ImpInterface *ii = session->Import();
    ImpNode *node = ii->CreateNode();
    auto *sphere = static_cast<GenSphere *>(CreateInstance(GEOMOBJECT_CLASS_ID, SPHERE_CLASS_ID));
    ASSERT_NE(sphere, nullptr);
    sphere->SetParams(2.5f, 16, 0, 1, 0.25f, 1, 0);
    node->Reference(sphere);
    ii->AddNodeToScene(node);
    const Value object = State()["scene"][0]["object"];
    EXPECT_EQ(object.Keys(),
              (std::vector<std::string>{"class", "radius", "segments", "smooth", "mapCoords", "extra"}));
    EXPECT_EQ(object["radius"].text, "2.5");
    EXPECT_EQ(object["segments"].text, "16");
    EXPECT_EQ(object["smooth"].text, "0");
    EXPECT_EQ(object["mapCoords"].text, "1");
    ASSERT_EQ(object["extra"].items.size(), 3u);
    EXPECT_EQ(object["extra"][0].text, "0.25"); // hemisphere
    EXPECT_EQ(object["extra"][1].text, "1");    // squash
    EXPECT_EQ(object["extra"][2].text, "0");    // recenter
}

// The library is written as ids that point into materials, so b, a, b gives 1, 0, 1. An entry
// added twice is listed twice, but its material is written only once.
TEST_F(StateJsonTest, LibraryListsMaterialIdsInLibraryOrder)
{
    StdMat2 *a = NewDefaultStdMat();
    StdMat2 *b = NewDefaultStdMat();
    MtlBaseLib &lib = GetCOREInterface()->GetMaterialLibrary();
    lib.Add(b);
    lib.Add(a);
    lib.Add(b);
    const Value v = State();
    ASSERT_EQ(v["library"].items.size(), 3u);
    EXPECT_EQ(v["library"][0].text, "1");
    EXPECT_EQ(v["library"][1].text, "0");
    EXPECT_EQ(v["library"][2].text, "1");
    EXPECT_EQ(v["materials"].items.size(), 2u);
}

// Strict parsing of the whole document is the main check here: a separator lost anywhere among the
// 3000 entries would fail it.
TEST_F(StateJsonTest, ManyMaterialsMakeOneValidDocument)
{
    MtlBaseLib &lib = GetCOREInterface()->GetMaterialLibrary();
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        StdMat2 *m = NewDefaultStdMat();
        m->SetName(CStr(("M" + std::to_string(i)).c_str()));
        m->SetSubTexmap(1, NewDefaultBitmapTex());
        lib.Add(m);
    }
    const Value v = State();
    ASSERT_EQ(v["materials"].items.size(), static_cast<size_t>(n));
    ASSERT_EQ(v["library"].items.size(), static_cast<size_t>(n));
    // A sample is enough: steps of 499 check seven places from 0 to 2994, near the end of the
    // list.
    for (int i = 0; i < n; i += 499) {
        EXPECT_EQ(v["materials"][i]["id"].text, std::to_string(i));
        EXPECT_EQ(v["materials"][i]["name"].text, "M" + std::to_string(i));
        EXPECT_EQ(v["library"][i].text, std::to_string(i));
    }
}

// Written to a stream, the state comes out in pieces; put together they are
// the same text, also across the places where a piece ends. So for the JSON
// and for the summary.
TEST_F(StateJsonTest, AStreamGetsTheSameTextInPieces)
{
    // Names and colour values vary in length from one material to the next, so the ends of pieces
    // do not keep falling at the same spot of an entry.
    ImpInterface *ii = session->Import();
    for (int i = 0; i < 3000; ++i) {
        StdMat2 *m = NewDefaultStdMat();
        m->SetName(CStr(("MATERIAL" + std::to_string(i)).c_str()));
        m->SetDiffuse(Color(i / 3000.0f, 0.5f, 1), 0);
        GetCOREInterface()->GetMaterialLibrary().Add(m);
        ImpNode *n = ii->CreateNode();
        n->SetName("N");
        n->GetINode()->SetMtl(m);
        ii->AddNodeToScene(n);
    }
    const std::vector<standin::ImportRun> runs = {{"a.mli", 1}};
    using Whole = std::string (*)(const standin::Session &, const std::vector<standin::ImportRun> &,
                                  const standin::ConfirmedOptions &);
    using Streamed = bool (*)(std::FILE *, const standin::Session &, const std::vector<standin::ImportRun> &,
                              const standin::ConfirmedOptions &);
    // Pairs each writer that returns a string with the one that writes to a stream, so both forms
    // go through the same checks.
    const struct {
        const char *name;
        Whole whole;
        Streamed streamed;
    } forms[] = {{"json", standin::StateJson, standin::WriteStateJson},
                 {"summary", standin::StateSummary, standin::WriteStateSummary}};
    for (const auto &form : forms) {
        SCOPED_TRACE(form.name);
        const std::string whole = form.whole(*session, runs, {1, 0});
        // Guards the test itself: with less than 196608 bytes the text might fit into too few
        // pieces to cross their borders.
        ASSERT_GT(whole.size(), 3u * 64 * 1024); // more than a few pieces

        // tmpfile opens in binary update mode, so no line ends are translated and the bytes can be
        // compared as they are.
        std::FILE *f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(form.streamed(f, *session, runs, {1, 0}));
        // The position right after writing is the length written, so this must come before the
        // rewind. The rewind is needed in turn because a stream may not switch from writing to
        // reading without repositioning.
        std::string written(static_cast<size_t>(std::ftell(f)), '\0');
        std::rewind(f);
        EXPECT_EQ(std::fread(&written[0], 1, written.size(), f), written.size());
        std::fclose(f);
        EXPECT_EQ(written, whole);

        // A stream that takes no writes: the writer says so.
        vt::TempFile existing(std::vector<uint8_t>{});
        // Mode "rb" does not create a file, so one must exist already; the open then succeeds and
        // it is the writes that fail.
        std::FILE *readOnly = std::fopen(existing.path().c_str(), "rb");
        ASSERT_NE(readOnly, nullptr);
        EXPECT_FALSE(form.streamed(readOnly, *session, runs, {1, 0}));
        std::fclose(readOnly);
    }
}

} // namespace
