// Every operation lands in its object's call log, in order, with its
// arguments in the host's text form and its time.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "host_fixture.h"
#include "max.h"

namespace {

using hosttest::HostTest;
using hosttest::Ops;
using standin::Call;
using standin::StateOf;

void ExpectCalls(const standin::CallLog &got, const std::vector<Call> &want)
{
    ASSERT_EQ(got.size(), want.size()) << testing::PrintToString(Ops(got));
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].op, want[i].op) << i;
        EXPECT_EQ(got[i].args, want[i].args) << i << " " << want[i].op;
        EXPECT_EQ(got[i].time, want[i].time) << i << " " << want[i].op;
    }
}

class CallLogTest : public HostTest {};

TEST_F(CallLogTest, MaterialLogsEveryCallInOrder)
{
    StdMat2 *m = NewDefaultStdMat();
    BitmapTex *b = NewDefaultBitmapTex();
    NewDefaultBitmapTex();
    m->SetName(CStr("RED"));
    m->SetShading(1);
    m->SetAmbient(Color(0, 0.5f, 1), 0);
    m->SetShininess(0.251f, 0);
    m->SetFalloffOut(1);
    m->SetSubTexmap(1, b);
    m->SetSubTexmap(6, nullptr);
    m->SetTexmapAmt(1, 0.5f, 0);
    m->EnableMap(1, 0);
    EXPECT_EQ(m->GetSubTexmap(1), b);
    EXPECT_EQ(m->GetSubTexmap(2), nullptr);
    EXPECT_STREQ(m->GetName().data(), "RED");
    ExpectCalls(StateOf<standin::MaterialState>(m)->rec.calls,
                {{"SetName", "\"RED\"", -1},
                 {"SetShading", "1", -1},
                 {"SetAmbient", "[0, 0.5, 1]", 0},
                 {"SetShininess", "0.251", 0},
                 {"SetFalloffOut", "1", -1},
                 {"SetSubTexmap", "1, #0", -1},
                 {"SetSubTexmap", "6, null", -1},
                 {"SetTexmapAmt", "1, 0.5", 0},
                 {"EnableMap", "1, 0", -1},
                 {"GetSubTexmap", "1", -1},
                 {"GetSubTexmap", "2", -1},
                 {"GetName", "", -1}});
}

TEST_F(CallLogTest, TimesAreLoggedAsGiven)
{
    StdMat2 *m = NewDefaultStdMat();
    m->SetDiffuse(Color(1, 1, 1), 160);
    m->SetOpacity(1.0f, 0);
    const auto &calls = StateOf<standin::MaterialState>(m)->rec.calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].time, 160);
    EXPECT_EQ(calls[1].time, 0);
}

TEST_F(CallLogTest, GeneratorAndOutputLogOnTheirBitmap)
{
    BitmapTex *b = NewDefaultBitmapTex();
    b->SetMapName("A.TGA");
    b->SetAlphaSource(1);
    StdUVGen *uv = b->GetUVGen();
    uv->SetUOffs(0.25f, 0);
    uv->SetVOffs(-0.25f, 0);
    uv->SetUScl(1, 0);
    uv->SetVScl(2, 0);
    uv->SetAng(-1.5707964f, 0);
    uv->SetBlur(1.1f, 0);
    uv->SetBlurOffs(0.001f, 0);
    uv->SetTextureTiling(12);
    b->GetTexout()->SetInvert(1);
    b->SetOutputLevel(0, 0.5f);
    b->InitSlotType(1);
    standin::BitmapState *s = StateOf<standin::BitmapState>(b);
    EXPECT_TRUE(s->uvgenAsked);
    EXPECT_TRUE(s->texoutAsked);
    ExpectCalls(s->rec.calls, {{"SetMapName", "\"A.TGA\"", -1},
                               {"SetAlphaSource", "1", -1},
                               {"GetUVGen", "", -1},
                               {"SetUOffs", "0.25", 0},
                               {"SetVOffs", "-0.25", 0},
                               {"SetUScl", "1", 0},
                               {"SetVScl", "2", 0},
                               {"SetAng", "-1.5707964", 0},
                               {"SetBlur", "1.1", 0},
                               {"SetBlurOffs", "0.001", 0},
                               {"SetTextureTiling", "12", -1},
                               {"GetTexout", "", -1},
                               {"SetInvert", "1", -1},
                               {"SetOutputLevel", "0.5", 0},
                               {"InitSlotType", "1", -1}});
    EXPECT_EQ(*s->uvgen.tiling, 12);
    EXPECT_EQ(*s->texout.invert, 1);
}

TEST_F(CallLogTest, WrappersAndReflectionMapsLog)
{
    MultiTex *mix = NewDefaultMixTex();
    BitmapTex *b = NewDefaultBitmapTex();
    mix->SetColor(1, Color(1, 0, 0.251f), 0);
    mix->SetSubTexmap(2, b);
    mix->SetNumSubTexmaps(2);
    mix->SetOutputLevel(0, 0);
    ExpectCalls(StateOf<standin::Recorded>(mix)->rec.calls, {{"SetColor", "1, [1, 0, 0.251]", 0},
                                                             {"SetSubTexmap", "2, #1", -1},
                                                             {"SetNumSubTexmaps", "2", -1},
                                                             {"SetOutputLevel", "0", 0}});
    StdCubic *c = NewDefaultStdCubic();
    c->SetSize(100, 0);
    c->SetDoNth(1);
    c->SetNth(1);
    ExpectCalls(StateOf<standin::Recorded>(c)->rec.calls,
                {{"SetSize", "100", 0}, {"SetDoNth", "1", -1}, {"SetNth", "1", -1}});
    StdMirror *r = NewDefaultStdMirror();
    r->SetDoNth(0);
    r->SetNth(4);
    ExpectCalls(StateOf<standin::Recorded>(r)->rec.calls, {{"SetDoNth", "0", -1}, {"SetNth", "4", -1}});
    EXPECT_EQ(*StateOf<standin::MirrorState>(r)->nthFrame, 4);
}

TEST_F(CallLogTest, SampleSphereSequence)
{
    StdMat2 *m = NewDefaultStdMat();
    ImpInterface *ii = session->Import();
    ImpNode *n = ii->CreateNode();
    auto *sphere = static_cast<GenSphere *>(CreateInstance(GEOMOBJECT_CLASS_ID, SPHERE_CLASS_ID));
    sphere->SetParams(1.0f, 24, 1, 1, 0.0f, 0, 0);
    n->Reference(sphere);
    n->SetTransform(0, TransMatrix(Point3(2, 0, 0)));
    n->SetName("RED");
    n->GetINode()->SetMtl(m);
    ii->AddNodeToScene(n);
    ii->RedrawViews();

    ExpectCalls(session->objects[0]->rec.calls, {{"SetParams", "1, 24, 1, 1, 0, 0, 0", -1}});
    ExpectCalls(StateOf<standin::NodeState>(n)->rec.calls,
                {{"Reference", "#0", -1},
                 {"SetTransform", "[[1, 0, 0], [0, 1, 0], [0, 0, 1], [2, 0, 0]]", 0},
                 {"SetName", "\"RED\"", -1},
                 {"GetINode", "", -1},
                 {"SetMtl", "#0", -1}});
    ExpectCalls(session->calls,
                {{"CreateNode", "", -1}, {"AddNodeToScene", "#0", -1}, {"RedrawViews", "", -1}});
    standin::NodeState *s = StateOf<standin::NodeState>(n);
    EXPECT_EQ(s->object, sphere);
    EXPECT_EQ(s->material, m);
    EXPECT_EQ(s->name, "RED");
    EXPECT_EQ(s->transform.GetTrans().x, 2.0f);
}

TEST_F(CallLogTest, StringArgumentsAreQuotedAndEscaped)
{
    BitmapTex *b = NewDefaultBitmapTex();
    b->SetMapName("a\"b\\c");
    b->SetMapName(nullptr);
    ExpectCalls(StateOf<standin::Recorded>(b)->rec.calls,
                {{"SetMapName", "\"a\\\"b\\\\c\"", -1}, {"SetMapName", "null", -1}});
    EXPECT_EQ(*StateOf<standin::BitmapState>(b)->fileName, "");
}

// A bitmap keeps its first calls in words of its own; logged far past them
// (some 60 words) it moves the log to a block and leaves the rest of the
// bitmap as it was: every call reads back, and so does the file name.
TEST_F(CallLogTest, BitmapLoggedPastItsFirstWordsKeepsEveryCall)
{
    StdMat2 *m = NewDefaultStdMat();
    BitmapTex *b = NewDefaultBitmapTex();
    m->SetSubTexmap(1, b);
    std::vector<Call> want;
    b->SetMapName("WOOD.TGA");
    want.push_back({"SetMapName", "\"WOOD.TGA\"", -1});
    StdUVGen *uv = b->GetUVGen();
    want.push_back({"GetUVGen", "", -1});
    for (int i = 0; i < 6; ++i) {
        uv->SetUOffs(0.5f, 160);
        uv->SetVScl(2, 0);
        b->SetMapName("BARK.TGA");
        b->SetAlphaSource(i);
        want.push_back({"SetUOffs", "0.5", 160});
        want.push_back({"SetVScl", "2", 0});
        want.push_back({"SetMapName", "\"BARK.TGA\"", -1});
        want.push_back({"SetAlphaSource", std::to_string(i), -1});
    }
    b->SetMapName("WOOD.TGA");
    want.push_back({"SetMapName", "\"WOOD.TGA\"", -1});
    ExpectCalls(StateOf<standin::Recorded>(b)->rec.calls, want);
    const hostjson::Value tex = State()["materials"][0]["maps"]["1"]["texture"];
    EXPECT_EQ(tex["fileName"].text, "WOOD.TGA");
    EXPECT_EQ(tex["alphaSource"].text, "5");
}

// The log on its own: every form, times that need a word of their own and
// times that do not, strings of every length up to nine words (and an empty
// and a null one), logged far past the first reserve, then read back in
// order, backwards and from copies.
TEST(CallLogStorage, ReadsBackEveryCallHoweverItIsReached)
{
    using standin::CallLog;
    using standin::Op;
    const std::string bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    CallLog log;
    log.ReserveWords(2);
    std::vector<Call> want;
    for (int i = 0; i < 300; ++i) {
        const TimeValue t = i % 3 == 0 ? -1 : i % 3 == 1 ? 0 : 160 * i;
        const std::string s = bytes.substr(0, static_cast<size_t>(i % 37));
        switch (i % 8) {
        case 0:
            log.Int(Op::SetShading, -i, t);
            want.push_back({"SetShading", std::to_string(-i), t});
            break;
        case 1:
            log.Color(Op::SetAmbient, Color(0.5f, 0, 1), t);
            want.push_back({"SetAmbient", "[0.5, 0, 1]", t});
            break;
        case 2:
            log.String(Op::SetMapName, s.c_str());
            want.push_back({"SetMapName", "\"" + s + "\"", -1});
            break;
        case 3:
            log.StringInt(Op::ReadSXPData, i % 4 ? s.c_str() : nullptr, i);
            want.push_back({"ReadSXPData", (i % 4 ? "\"" + s + "\"" : "null") + ", " + std::to_string(i), -1});
            break;
        case 4:
            log.IntColor(Op::SetColor, i, Color(1, 0.25f, 0), t);
            want.push_back({"SetColor", std::to_string(i) + ", [1, 0.25, 0]", t});
            break;
        case 5:
            log.Text(Op::SetTransform, s, t);
            want.push_back({"SetTransform", s, t});
            break;
        case 6:
            log.None(Op::GetName, t);
            want.push_back({"GetName", "", t});
            break;
        default:
            log.IntFloat(Op::SetTexmapAmt, i, 0.75f, t);
            want.push_back({"SetTexmapAmt", std::to_string(i) + ", 0.75", t});
            break;
        }
    }
    auto expectAt = [&](const CallLog &got, size_t i) {
        EXPECT_EQ(got[i].op, want[i].op) << i;
        EXPECT_EQ(got[i].args, want[i].args) << i;
        EXPECT_EQ(got[i].time, want[i].time) << i;
    };
    ASSERT_EQ(log.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        expectAt(log, i);
    for (size_t i = want.size(); i-- > 0;)
        expectAt(log, i);
    const CallLog copy = log;
    CallLog moved = CallLog(log);
    log.clear();
    EXPECT_TRUE(log.empty());
    for (size_t i = 0; i < want.size(); i += 7) {
        expectAt(copy, i);
        expectAt(moved, want.size() - 1 - i);
    }
}

// A log started in its owner's words keeps its first calls there, hands
// them to no one and moves to a block of its own when it outgrows them; a
// copy and a moved log read back the same calls from blocks of their own.
TEST(CallLogStorage, StartedInItsOwnersWordsLeavesThemToTheOwner)
{
    using standin::CallLog;
    using standin::Op;
    std::uint32_t words[8];
    std::fill(std::begin(words), std::end(words), 0xDEADBEEFu);
    auto readBack = [](const CallLog &log, int n) {
        ASSERT_EQ(log.size(), static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(log[static_cast<size_t>(i)].op, "SetShading") << i;
            EXPECT_EQ(log[static_cast<size_t>(i)].args, std::to_string(i)) << i;
        }
    };
    {
        CallLog log;
        log.StartIn(words, 8);
        for (int i = 0; i < 3; ++i)
            log.Int(Op::SetShading, i); // two words each, and room for a third kept free
        EXPECT_NE(words[0], 0xDEADBEEFu);
        EXPECT_NE(words[5], 0xDEADBEEFu);
        EXPECT_EQ(words[6], 0xDEADBEEFu);
        readBack(log, 3);

        const CallLog copy = log;
        CallLog moved(std::move(log));
        readBack(copy, 3);
        readBack(moved, 3);
        EXPECT_TRUE(log.empty()); // NOLINT(bugprone-use-after-move): a moved log is empty

        // The moved log's calls are its own: the owner's words can change.
        std::fill(std::begin(words), std::end(words), 0u);
        readBack(moved, 3);
        readBack(copy, 3);
    }
    {
        CallLog log;
        log.StartIn(words, 8);
        for (int i = 0; i < 20; ++i)
            log.Int(Op::SetShading, i); // outgrows the eight words
        std::fill(std::begin(words), std::end(words), 0u);
        readBack(log, 20);
        log.clear();
        EXPECT_TRUE(log.empty());
        log.Int(Op::SetShading, 0);
        readBack(log, 1);
    }
}

// Strings of every length into logs started in rooms of every small size:
// the words past the room stay as they were, whether a string fits the room
// exactly, misses it by a word or needs many times what the log holds.
TEST(CallLogStorage, WritesNoWordPastItsRoom)
{
    using standin::CallLog;
    using standin::Op;
    const std::string bytes(80, 'x');
    for (std::uint32_t room = 1; room <= 8; ++room) {
        for (size_t n = 0; n <= bytes.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "room " << room << ", " << n << " bytes");
            std::uint32_t words[12];
            std::fill(std::begin(words), std::end(words), 0xDEADBEEFu);
            const std::string s = bytes.substr(0, n);
            CallLog log;
            log.StartIn(words, room);
            log.String(Op::SetMapName, s.c_str());
            log.String(Op::SetName, s.c_str());
            for (std::uint32_t i = room; i < std::size(words); ++i)
                ASSERT_EQ(words[i], 0xDEADBEEFu) << "word " << i;
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0].args, "\"" + s + "\"");
            EXPECT_EQ(log[1].op, "SetName");
            EXPECT_EQ(log[1].args, "\"" + s + "\"");
        }
        // Calls of fixed values: Int calls of two words each until one or two
        // words are left, then a call without values (a head word only, and
        // the time word it writes over) and an Int with a time of its own
        // (three words), in both orders.
        for (int order = 0; order < 2; ++order) {
            SCOPED_TRACE(testing::Message() << "room " << room << ", order " << order);
            std::uint32_t words[12];
            std::fill(std::begin(words), std::end(words), 0xDEADBEEFu);
            CallLog log;
            log.StartIn(words, room);
            const int lead = static_cast<int>(room - 1) / 2;
            std::vector<Call> want;
            for (int i = 0; i < lead; ++i) {
                log.Int(Op::SetShading, i);
                want.push_back({"SetShading", std::to_string(i), -1});
            }
            for (int k = 0; k < 2; ++k) {
                if (k == order) {
                    log.None(Op::GetName);
                    want.push_back({"GetName", "", -1});
                } else {
                    log.Int(Op::SetWireSize, 9, 160);
                    want.push_back({"SetWireSize", "9", 160});
                }
            }
            for (std::uint32_t i = room; i < std::size(words); ++i)
                ASSERT_EQ(words[i], 0xDEADBEEFu) << "word " << i;
            ExpectCalls(log, want);
        }
    }
}

} // namespace

