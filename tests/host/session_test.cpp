// Sessions, factories, the import interface, the core interface and its
// material library, and the gamma manager a session sets up.
#include <cmath>

#include "host_fixture.h"
#include "max.h"
#include "standin/ui.h"

namespace {

using hosttest::HostTest;
using hosttest::Ops;
using standin::Call;
using standin::HostConfig;
using standin::MaterialState;
using standin::Recorded;
using standin::StateOf;

// Adds nothing to HostTest; it only gives these tests a suite name of their own.
class SessionTest : public HostTest {};

// The global entry points must lead to the very object the fixture holds. Otherwise calls made
// through the SDK would be recorded in one session and looked for in another.
TEST_F(SessionTest, CurrentSessionIsTheNewOne)
{
    EXPECT_EQ(&standin::CurrentSession(), session);
    EXPECT_EQ(GetCOREInterface(), session->Core());
}

// An id is the index in session->materials. StateOf leads from the SDK pointer to the recording
// object behind it, so the address comparison shows that the factory's result is the object on the
// list.
TEST_F(SessionTest, MaterialsAreNumberedInCreationOrder)
{
    StdMat2 *a = NewDefaultStdMat();
    StdMat2 *b = NewDefaultStdMat();
    ASSERT_EQ(session->materials.size(), 2u);
    EXPECT_EQ(session->materials[0].get(), StateOf<MaterialState>(a));
    EXPECT_EQ(session->materials[1].get(), StateOf<MaterialState>(b));
    EXPECT_EQ(session->MaterialId(a), 0);
    EXPECT_EQ(session->MaterialId(b), 1);
    EXPECT_EQ(session->materials[1]->rec.cls, "StdMat2");
}

// cls serves twice: as the class name the session must record and as the name of the test. make is
// a plain function pointer, which a lambda without captures converts to.
struct FactoryCase {
    const char *cls;
    Texmap *(*make)();
};

class TextureFactoryTest : public HostTest, public testing::WithParamInterface<FactoryCase> {};

// The material and the bitmap made first give the expected id its meaning. A count shared with
// materials would give 2, and a count for each texture class would give 0 for all but the bitmap
// case; only one count over all textures gives 1 throughout.
TEST_P(TextureFactoryTest, MakesItsClassWithTheNextTextureId)
{
    NewDefaultStdMat(); // materials count on their own
    NewDefaultBitmapTex();
    Texmap *t = GetParam().make();
    ASSERT_NE(t, nullptr);
    Recorded *r = StateOf<Recorded>(t);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rec.cls, GetParam().cls);
    EXPECT_EQ(r->rec.id, 1);
    // MaterialId answers for textures too, from their own numbering, so a material and a texture
    // may have the same id.
    EXPECT_EQ(session->MaterialId(t), 1);
    ASSERT_EQ(session->textures.size(), 2u);
    EXPECT_EQ(session->textures[1].get(), r);
}

// Each lambda casts to Texmap * because its return type must match FactoryCase::make exactly; a
// pointer to a derived class would not convert. The last argument names each test by its class, so
// the class names must stay unique and free of characters a test name cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Factories, TextureFactoryTest,
    testing::Values(FactoryCase{"BitmapTex", [] { return static_cast<Texmap *>(NewDefaultBitmapTex()); }},
                    FactoryCase{"Mix", [] { return static_cast<Texmap *>(NewDefaultMixTex()); }},
                    FactoryCase{"Tint", [] { return static_cast<Texmap *>(NewDefaultTintTex()); }},
                    FactoryCase{"Composite", [] { return static_cast<Texmap *>(NewDefaultCompositeTex()); }},
                    FactoryCase{"StdCubic", [] { return static_cast<Texmap *>(NewDefaultStdCubic()); }},
                    FactoryCase{"StdMirror", [] { return static_cast<Texmap *>(NewDefaultStdMirror()); }},
                    FactoryCase{"Tex3D", [] { return static_cast<Texmap *>(GetSXPReaderClass("A.SXP")); }},
                    FactoryCase{"Mask", [] {
                                    return static_cast<Texmap *>(CreateInstance(TEXMAP_CLASS_ID, MASK_CLASS_ID));
                                }}),
    [](const testing::TestParamInfo<FactoryCase> &info) { return std::string(info.param.cls); });

// A pair of ids as CreateInstance gets them, with the class name it must record.
struct InstanceCase {
    SClass_ID super;
    Class_ID cls;
    const char *made; // null: the host has none
};

class CreateInstanceTest : public HostTest, public testing::WithParamInterface<InstanceCase> {};

// CreateInstance returns a void pointer, so the super class id alone tells which type it may be
// cast back to. The two kinds are recorded in different lists, and each branch looks in its own.
TEST_P(CreateInstanceTest, MakesOnlyTheClassesItKnows)
{
    void *p = CreateInstance(GetParam().super, GetParam().cls);
    if (!GetParam().made) {
        // A refused pair must leave no trace either: an object recorded but not returned would
        // shift the ids of later ones.
        EXPECT_EQ(p, nullptr);
        EXPECT_TRUE(session->objects.empty());
        EXPECT_TRUE(session->textures.empty());
        return;
    }
    ASSERT_NE(p, nullptr);
    if (GetParam().super == GEOMOBJECT_CLASS_ID) {
        ASSERT_EQ(session->objects.size(), 1u);
        EXPECT_EQ(static_cast<GenSphere *>(p), session->objects[0].get());
        EXPECT_EQ(session->objects[0]->rec.cls, GetParam().made);
    } else {
        ASSERT_EQ(session->textures.size(), 1u);
        Recorded *r = StateOf<Recorded>(static_cast<Texmap *>(p));
        EXPECT_EQ(r, session->textures[0].get());
        EXPECT_EQ(r->rec.cls, GetParam().made);
        // The same void pointer is read as a MultiTex here and as a Texmap above, so both parts
        // must begin at the same address in the object made.
        EXPECT_NE(StateOf<standin::MultiState>(static_cast<MultiTex *>(p)), nullptr);
    }
}

// The first two rows are the known pairs. The others spoil one part at a time: the class ids
// swapped between the super classes, a second half of 1 instead of 0, another super class, and a
// default Class_ID. Matching on the class id alone, or on its first half, would let some of them
// through.
INSTANTIATE_TEST_SUITE_P(Ids, CreateInstanceTest,
                         testing::Values(InstanceCase{0x10, Class_ID(0x11, 0), "Sphere"},
                                         InstanceCase{0xC10, Class_ID(0x220, 0), "Mask"},
                                         InstanceCase{0x10, Class_ID(0x220, 0), nullptr},
                                         InstanceCase{0xC10, Class_ID(0x11, 0), nullptr},
                                         InstanceCase{0x10, Class_ID(0x11, 1), nullptr},
                                         InstanceCase{0xA10, Class_ID(0x11, 0), nullptr},
                                         InstanceCase{0x10, Class_ID(), nullptr}));

// With the switch off the factory answers null and records no texture. The restart with a default
// HostConfig shows that the switch belongs to the session's configuration and is on unless
// cleared.
TEST_F(SessionTest, SxpTexturesCanBeSwitchedOff)
{
    HostConfig config;
    config.sxpTextures = false;
    Restart(config);
    EXPECT_EQ(GetSXPReaderClass("ROCK.SXP"), nullptr);
    EXPECT_TRUE(session->textures.empty());
    Restart(HostConfig());
    Tex3D *t = GetSXPReaderClass("ROCK.SXP");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(StateOf<standin::SxpState>(t)->madeFor.data(), "ROCK.SXP");
}

// given is the smaller of limit and asked, except that a limit of -1 sets no bound.
struct LimitCase {
    int limit;
    int asked;
    int given;
};

class NodeLimitTest : public HostTest, public testing::WithParamInterface<LimitCase> {};

// The nodes given must come first and the nulls after them: with limit 4 and 6 asks, i = 0 to 3
// get nodes with ids 0 to 3, and 4 and 5 get null. Refusals must not use up ids or raise
// nodesGiven.
TEST_P(NodeLimitTest, GivesNodesUpToTheLimit)
{
    HostConfig config;
    config.nodeLimit = GetParam().limit;
    Restart(config);
    ImpInterface *ii = session->Import();
    int given = 0;
    for (int i = 0; i < GetParam().asked; ++i) {
        ImpNode *n = ii->CreateNode();
        if (i < GetParam().given) {
            ASSERT_NE(n, nullptr) << i;
            EXPECT_EQ(StateOf<standin::NodeState>(n)->rec.id, i);
            ++given;
        } else {
            EXPECT_EQ(n, nullptr) << i;
        }
    }
    EXPECT_EQ(given, GetParam().given);
    EXPECT_EQ(session->nodesGiven, GetParam().given);
    EXPECT_EQ(session->nodes.size(), static_cast<size_t>(GetParam().given));
    EXPECT_EQ(session->calls.size(), static_cast<size_t>(GetParam().asked)); // every ask is logged
    // Creating a node does not place it; only AddNodeToScene does.
    EXPECT_TRUE(session->scene.empty());
}

// Besides no limit and a limit of 0, which refuses the first ask, the rows hold the edge where 5
// are asked of 5 and none is refused.
INSTANTIATE_TEST_SUITE_P(Limits, NodeLimitTest,
                         testing::Values(LimitCase{-1, 7, 7}, LimitCase{0, 3, 0}, LimitCase{1, 3, 1},
                                         LimitCase{4, 6, 4}, LimitCase{5, 5, 5}));

// The second node is added first, so creation order and scene order differ and cannot be mistaken
// for each other. Adding null leaves the scene at two nodes but is still logged, as the call list
// shows.
TEST_F(SessionTest, SceneKeepsNodesInTheOrderAdded)
{
    ImpInterface *ii = session->Import();
    ImpNode *a = ii->CreateNode();
    ImpNode *b = ii->CreateNode();
    ii->AddNodeToScene(b);
    ii->AddNodeToScene(a);
    ii->AddNodeToScene(nullptr);
    ii->RedrawViews();
    ii->RedrawViews();
    ASSERT_EQ(session->scene.size(), 2u);
    EXPECT_EQ(session->scene[0], StateOf<standin::NodeState>(b));
    EXPECT_EQ(session->scene[1], StateOf<standin::NodeState>(a));
    EXPECT_TRUE(session->scene[0]->inScene);
    EXPECT_EQ(session->redraws, 2);
    EXPECT_EQ(Ops(session->calls), (std::vector<std::string>{"CreateNode", "CreateNode", "AddNodeToScene",
                                                             "AddNodeToScene", "AddNodeToScene",
                                                             "RedrawViews", "RedrawViews"}));
    // The two CreateNode calls take places 0 and 1, so place 2 is the first AddNodeToScene. Its
    // argument is logged as the node's id, and b was made second.
    EXPECT_EQ(session->calls[2].args, "#1");
    EXPECT_EQ(session->calls[4].args, "null");
}

// Both interfaces must reach one NodeState: a name is set through the ImpNode and a material
// through the INode, and the two have to end up in the same record.
TEST_F(SessionTest, NodeAnswersItsSceneNode)
{
    ImpNode *n = session->Import()->CreateNode();
    INode *scene = n->GetINode();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(StateOf<standin::NodeState>(scene), StateOf<standin::NodeState>(n));
}

// The library is a list of pointers beside the session's own materials. Clearing it therefore
// leaves both materials in place, and b can be added again with the id it had. Clearing an empty
// library is allowed and is logged like the first time.
TEST_F(SessionTest, LibraryAddsAndDeletesAll)
{
    StdMat2 *a = NewDefaultStdMat();
    StdMat2 *b = NewDefaultStdMat();
    Interface *core = GetCOREInterface();
    MtlBaseLib &lib = core->GetMaterialLibrary();
    EXPECT_EQ(lib.Add(a), 1);
    EXPECT_EQ(lib.Add(b), 1);
    EXPECT_EQ(session->library, (std::vector<MtlBase *>{a, b}));
    lib.DeleteAll();
    EXPECT_TRUE(session->library.empty());
    EXPECT_EQ(session->materials.size(), 2u); // emptying the library deletes no material
    lib.DeleteAll();
    EXPECT_EQ(lib.Add(b), 1);
    EXPECT_EQ(session->library, (std::vector<MtlBase *>{b}));
    EXPECT_EQ(&core->GetMaterialLibrary(), &lib);
    // Only calls on the interfaces are logged, so making the materials and GetCOREInterface leave
    // no entry. The last entry comes from the address check just above.
    EXPECT_EQ(Ops(session->calls), (std::vector<std::string>{"GetMaterialLibrary", "Add", "Add", "DeleteAll",
                                                             "DeleteAll", "Add", "GetMaterialLibrary"}));
    EXPECT_EQ(session->calls[1].args, "#0");
    EXPECT_EQ(session->calls[5].args, "#1");
}

// The single log entry also shows that GetCOREInterface is not recorded itself.
TEST_F(SessionTest, MainWindowComesFromTheWindowStandIn)
{
    EXPECT_EQ(GetCOREInterface()->GetMAXHWnd(), standin::MainWindow());
    ASSERT_EQ(session->calls.size(), 1u);
    EXPECT_EQ(session->calls[0].op, "GetMAXHWnd");
}

// Every list and counter checked below is filled first, since an empty list proves nothing if it
// was empty before. The session keeps its address, so pointers to it and to its import interface
// stay good across a restart, while the objects it had recorded are gone from its lists.
TEST_F(SessionTest, NewSessionStartsOverInTheSameObject)
{
    StdMat2 *m = NewDefaultStdMat();
    NewDefaultBitmapTex();
    CreateInstance(GEOMOBJECT_CLASS_ID, SPHERE_CLASS_ID);
    ImpInterface *ii = session->Import();
    ii->AddNodeToScene(ii->CreateNode());
    ii->RedrawViews();
    GetCOREInterface()->GetMaterialLibrary().Add(m);
    HostConfig config;
    config.nodeLimit = 3;
    standin::Session &again = standin::NewSession(config);
    EXPECT_EQ(&again, session);
    EXPECT_TRUE(again.materials.empty());
    EXPECT_TRUE(again.textures.empty());
    EXPECT_TRUE(again.objects.empty());
    EXPECT_TRUE(again.nodes.empty());
    EXPECT_TRUE(again.scene.empty());
    EXPECT_TRUE(again.library.empty());
    EXPECT_TRUE(again.calls.empty());
    EXPECT_EQ(again.redraws, 0);
    EXPECT_EQ(again.nodesGiven, 0);
    EXPECT_EQ(again.config.nodeLimit, 3);
    EXPECT_EQ(again.Import(), ii);
    // Ids start again from 0.
    EXPECT_EQ(again.MaterialId(NewDefaultStdMat()), 0);
}

// An object belongs to the session only if the list entry at its id is that same object. The loose
// texture takes the id of the real texture 0, so a lookup that trusted the id would answer 0
// instead of -1.
TEST_F(SessionTest, MaterialIdKnowsOnlyThisSessionsObjects)
{
    EXPECT_EQ(session->MaterialId(nullptr), -1);
    MaterialState loose; // not made by a factory
    EXPECT_EQ(session->MaterialId(&loose), -1);
    standin::BitmapState looseTex;
    EXPECT_EQ(session->MaterialId(&looseTex), -1);
    NewDefaultBitmapTex();
    looseTex.rec.id = 0; // an id alone does not make it the session's
    EXPECT_EQ(session->MaterialId(&looseTex), -1);
}

// At the first id past the session's objects (two textures: the list
// holds no more than them) a loose object is not the session's either.
TEST_F(SessionTest, MaterialIdKnowsNoObjectPastTheLast)
{
    // Two materials and two textures make 2 the first id out of range in both lists. The lookup
    // has to check the range before it compares addresses, or it would read one entry past the
    // end.
    NewDefaultStdMat();
    NewDefaultStdMat();
    NewDefaultBitmapTex();
    NewDefaultBitmapTex();
    ASSERT_EQ(session->textures.size(), 2u);
    standin::BitmapState looseTex;
    looseTex.rec.id = 2;
    EXPECT_EQ(session->MaterialId(&looseTex), -1);
    MaterialState loose;
    loose.rec.id = 2;
    EXPECT_EQ(session->StdMaterialId(&loose), -1);
    EXPECT_EQ(session->MaterialId(&loose), -1);
}

// Textures are numbered in creation order however many there are, and each
// is found by its id.
TEST_F(SessionTest, TexturesAreNumberedInCreationOrder)
{
    // Bitmaps take the even places and mixes the odd ones, so the numbering must run across
    // classes. Seven entries also make the list grow several times, after which the earlier ids
    // must still find their objects.
    std::vector<Texmap *> made;
    for (int i = 0; i < 7; ++i)
        made.push_back(i % 2 ? static_cast<Texmap *>(NewDefaultMixTex()) : NewDefaultBitmapTex());
    ASSERT_EQ(session->textures.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(StateOf<Recorded>(made[i])->rec.id, static_cast<int>(i)) << i;
        EXPECT_EQ(session->MaterialId(made[i]), static_cast<int>(i)) << i;
        EXPECT_EQ(session->textures[i].get(), StateOf<Recorded>(made[i])) << i;
    }
}

// Only materials count as materials: a texture of the same id does not.
TEST_F(SessionTest, StdMaterialIdIsForMaterialsOnly)
{
    // Three objects share id 0 here: the material, the texture and a loose material. StdMaterialId
    // may accept only the first, so it must look at both the kind and the address.
    StdMat2 *m = NewDefaultStdMat();
    BitmapTex *t = NewDefaultBitmapTex(); // texture id 0, as the material's
    MaterialState loose;
    loose.rec.id = 0;
    EXPECT_EQ(session->StdMaterialId(m), 0);
    EXPECT_EQ(session->StdMaterialId(t), -1);
    EXPECT_EQ(session->MaterialId(t), 0);
    EXPECT_EQ(session->StdMaterialId(&loose), -1);
    EXPECT_EQ(session->StdMaterialId(nullptr), -1);
}

// A state of another kind gives null rather than a wrong cast, and so does a null pointer. The
// cast of nullptr is needed because the template has to deduce a type from its argument.
TEST_F(SessionTest, StateOfFindsOnlyTheRightKind)
{
    StdMat2 *m = NewDefaultStdMat();
    MultiTex *mix = NewDefaultMixTex();
    EXPECT_NE(StateOf<MaterialState>(m), nullptr);
    EXPECT_EQ(StateOf<standin::BitmapState>(mix), nullptr);
    EXPECT_NE(StateOf<standin::MultiState>(mix), nullptr);
    EXPECT_EQ(StateOf<MaterialState>(static_cast<MtlBase *>(nullptr)), nullptr);
}

// A mix keeps its first two sub-maps in the texture itself; a third moves
// them all to a block. (Room lent of the wrong size would be written past:
// the address sanitizer's build sees it.)
TEST_F(SessionTest, MixKeepsThreeSubMapsInTheirOrder)
{
    // Each bitmap has its own file name, so an entry lost or swapped in the move shows both in the
    // pointers and in the written state. Index 3 was not set and must answer null.
    StdMat2 *m = NewDefaultStdMat();
    MultiTex *mix = NewDefaultMixTex();
    BitmapTex *a = NewDefaultBitmapTex();
    BitmapTex *b = NewDefaultBitmapTex();
    BitmapTex *c = NewDefaultBitmapTex();
    a->SetMapName("A.TGA");
    b->SetMapName("B.TGA");
    c->SetMapName("C.TGA");
    mix->SetSubTexmap(0, a);
    mix->SetSubTexmap(1, b);
    mix->SetSubTexmap(2, c);
    m->SetSubTexmap(1, mix);
    EXPECT_EQ(mix->GetSubTexmap(0), a);
    EXPECT_EQ(mix->GetSubTexmap(1), b);
    EXPECT_EQ(mix->GetSubTexmap(2), c);
    EXPECT_EQ(mix->GetSubTexmap(3), nullptr);
    // The chain gives a reference into what State() returned, so the part needed is copied into a
    // Value of its own.
    const hostjson::Value subs = State()["materials"][0]["maps"]["1"]["texture"]["subMaps"];
    EXPECT_EQ(subs.Keys(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(subs["0"]["fileName"].text, "A.TGA");
    EXPECT_EQ(subs["1"]["fileName"].text, "B.TGA");
    EXPECT_EQ(subs["2"]["fileName"].text, "C.TGA");
}

// The switch and the value vary independently.
struct GammaCase {
    bool on;
    float gamma;
};

class GammaTest : public HostTest, public testing::WithParamInterface<GammaCase> {};

// The table is filled from gamma even with the switch off, as the first case checks. Each entry is
// 65535 * (v / 255)^(1 / gamma), rounded to the nearest integer: v = 128 at gamma 2.2 gives
// 47908.7, so 47909.
TEST_P(GammaTest, SessionSetsSwitchAndTable)
{
    HostConfig config;
    config.gammaOn = GetParam().on;
    config.gamma = GetParam().gamma;
    Restart(config);
    EXPECT_EQ(gammaMgr.enable, GetParam().on ? 1 : 0);
    EXPECT_EQ(gammaMgr.dispGamma, GetParam().gamma);
    for (int v = 0; v < 256; ++v) {
        const long want = std::lround(65535.0 * std::pow(v / 255.0, 1.0 / GetParam().gamma));
        ASSERT_EQ(gammaMgr.dispTable[v], want) << v;
    }
    // The ends do not depend on gamma, since 0 and 1 stay themselves under a positive power.
    EXPECT_EQ(gammaMgr.dispTable[0], 0);
    EXPECT_EQ(gammaMgr.dispTable[255], 65535);
}

INSTANTIATE_TEST_SUITE_P(Gammas, GammaTest,
                         testing::Values(GammaCase{false, 2.2f}, GammaCase{true, 2.2f}, GammaCase{true, 1.0f},
                                         GammaCase{true, 1.8f}));

// A gamma of 0 (or below) reads as 1: the table is the identity.
TEST_F(SessionTest, GammaZeroGivesTheIdentityTable)
{
    // Only the table treats 0 as 1: dispGamma must still report the 0 it was given. Dividing by it
    // would leave the exponent 1 / gamma without a finite value.
    HostConfig config;
    config.gammaOn = true;
    config.gamma = 0.0f;
    Restart(config);
    EXPECT_EQ(gammaMgr.enable, 1);
    EXPECT_EQ(gammaMgr.dispGamma, 0.0f);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(gammaMgr.dispTable[v], v * 257) << v; // 65535 / 255 = 257
}

// Calls FillGammaTable directly and so needs no session. At gamma 1 an entry is v * 257, which has
// v in both bytes, so the shift by 8 gives v back.
TEST(GammaTable, UpperByteIsTheCorrectedValue)
{
    unsigned short table[256];
    standin::FillGammaTable(table, 1.0f);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(table[v] >> 8, v) << v; // gamma 1 changes nothing
    standin::FillGammaTable(table, 2.2f);
    EXPECT_EQ(table[64], 34961);  // 65535 * (64/255)^(1/2.2) = 34960.9
    EXPECT_EQ(table[128], 47909); // 65535 * (128/255)^(1/2.2) = 47908.7
    EXPECT_EQ(table[200] >> 8, 229);
    // Strictly rising entries keep all 256 levels apart; two equal neighbours would merge two
    // input values.
    for (int v = 1; v < 256; ++v)
        ASSERT_GT(table[v], table[v - 1]) << v;
}

} // namespace
