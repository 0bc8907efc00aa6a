// The text summary for people: what it must show of a small session.
#include "host_fixture.h"
#include "max.h"

namespace {

using hosttest::HostTest;

// Each test builds a small host session through the plug-in's own factory calls, turns it into
// text with Summary, and looks for exact lines in the result. The fixture's session is the shared
// state: materials, textures, library entries and nodes made in a test body are what the text
// lists, numbered from 0 in order of creation. HasLine compares whole lines, so indentation and
// double spaces are part of what is tested. The last test compares the full text of an empty
// session instead.
class SummaryTest : public HostTest {
protected:
    // The text is built anew from the session at each call, so a test must finish its changes
    // first. The defaults stand for no imports and both options off.
    std::string Summary(const std::vector<standin::ImportRun> &runs = {},
                        const standin::ConfirmedOptions &options = {}) const
    {
        return standin::StateSummary(*session, runs, options);
    }
};

// The added leading newline lets the first line match too, and the trailing one rejects a mere
// prefix: `  #0 "RED"` does not match `  #0 "RED"  shading 1 (phong)`.
bool HasLine(const std::string &text, const std::string &line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(SummaryTest, ShowsMaterialsChannelsLibraryAndScene)
{
    StdMat2 *m = NewDefaultStdMat();
    m->SetName(CStr("RED"));
    m->SetShading(1);
    m->SetDiffuse(Color(1, 0, 0), 0);
    m->SetShininess(0.25f, 0);
    m->SetShinStr(0.71f, 0);
    m->SetOpacity(1, 0);
    BitmapTex *wood = NewDefaultBitmapTex();
    wood->SetMapName("WOOD.TGA");
    wood->SetOutputLevel(0, 0.5f);
    MultiTex *comp = NewDefaultCompositeTex();
    comp->SetNumSubTexmaps(2);
    comp->SetSubTexmap(0, wood);
    // The empty slot still counts: the text must say 2 sub-maps and list slot 1 as none.
    comp->SetSubTexmap(1, nullptr);
    m->SetSubTexmap(1, comp);
    m->SetTexmapAmt(1, 1, 0);
    m->EnableMap(1, 1);
    StdCubic *cubic = NewDefaultStdCubic();
    cubic->SetSize(100, 0);
    m->SetSubTexmap(9, cubic);
    // This channel is switched off and never given an amount, so its line has no amount, yet its
    // texture is still listed below it.
    m->EnableMap(9, 0);
    GetCOREInterface()->GetMaterialLibrary().Add(m);
    ImpInterface *ii = session->Import();
    ImpNode *n = ii->CreateNode();
    n->SetName("RED");
    n->SetTransform(0, TransMatrix(Point3(2, 0, 0)));
    n->GetINode()->SetMtl(m);
    ii->AddNodeToScene(n);

    // The second number of a run is its result: 1 reads as ok, 0 as failed. The options pair {1,
    // 0} turns sample spheres on and leaves new library off.
    const std::string text = Summary({{"lib.mli", 1}, {"bad.mli", 0}}, {1, 0});
    EXPECT_TRUE(HasLine(text, "  \"lib.mli\"  ok (1)")) << text;
    EXPECT_TRUE(HasLine(text, "  \"bad.mli\"  failed (0)")) << text;
    EXPECT_TRUE(HasLine(text, "Options: sample spheres on, new library off")) << text;
    EXPECT_TRUE(HasLine(text, "  #0 \"RED\"  shading 1 (phong)")) << text;
    EXPECT_TRUE(HasLine(text, "      diffuse  255 0 0     (1, 0, 0)")) << text;
    EXPECT_TRUE(HasLine(text, "      shininess 0.25  strength 0.71  opacity 1")) << text;
    EXPECT_TRUE(HasLine(text, "        1 texture 1/2 (diffuse)  amount 1  on")) << text;
    EXPECT_TRUE(HasLine(text, "          Composite #1, 2 sub-maps")) << text;
    // One numbering runs across all texture kinds. The bitmap was created first and is #0, the
    // composite #1 and the cubic #2, although the composite is printed above its bitmap.
    EXPECT_TRUE(HasLine(text, "            0: BitmapTex #0 \"WOOD.TGA\", output 0.5")) << text;
    EXPECT_TRUE(HasLine(text, "            1: none")) << text;
    EXPECT_TRUE(HasLine(text, "        9 reflection  off")) << text;
    EXPECT_TRUE(HasLine(text, "          StdCubic #2, size 100")) << text;
    EXPECT_TRUE(HasLine(text, "Library (1)")) << text;
    // Only the library entry can match here, because the line in the materials list goes on with
    // the shading.
    EXPECT_TRUE(HasLine(text, "  #0 \"RED\"")) << text;
    EXPECT_TRUE(HasLine(text, "  \"RED\" at (2, 0, 0), material #0 \"RED\"")) << text;
    EXPECT_EQ(text.find("ambient"), std::string::npos) << "never set, so not shown";
}

TEST_F(SummaryTest, ColourBytesAreRoundedAndClamped)
{
    StdMat2 *m = NewDefaultStdMat();
    // Bytes are the value times 255, rounded and held to 0..255: 0.5 gives 127.5 and so 128, 2
    // gives 255, -1 gives 0. The values in brackets stay unclamped.
    m->SetAmbient(Color(0.5f, 2.0f, -1.0f), 0);
    EXPECT_TRUE(HasLine(Summary(), "      ambient  128 255 0   (0.5, 2, -1)")) << Summary();
}

TEST_F(SummaryTest, ControlCharactersInNamesAreShownEscaped)
{
    NewDefaultStdMat()->SetName(CStr("A\nB"));
    // The quote and backslash are escaped as well, since they would otherwise blur where the
    // quoted name ends.
    NewDefaultStdMat()->SetName(CStr("Q\"\\\x7f!"));
    // A C1 control as UTF-8 writes it (CSI), beside letters of UTF-8 whose
    // bytes are not controls and stay as they are.
    NewDefaultStdMat()->SetName(CStr("\xC2\x9B" "31m\xC3\xA9\xC4\x80\xC2"));
    EXPECT_TRUE(HasLine(Summary(), "  #0 \"A\\x0aB\"")) << Summary();
    EXPECT_TRUE(HasLine(Summary(), "  #1 \"Q\\x22\\x5c\\x7f!\"")) << Summary();
    // Both bytes of the C1 control are escaped. The 0x80 after 0xC4 belongs to a letter and stays
    // raw, as does the lone 0xC2 at the end.
    EXPECT_TRUE(HasLine(Summary(), "  #2 \"\\xc2\\x9b" "31m\xC3\xA9\xC4\x80\xC2\"")) << Summary();
}

TEST_F(SummaryTest, NumbersHaveFourSignificantDigits)
{
    // 128/255 is 0.50196, shown as 0.502 with the trailing zero dropped. 1234.5 lies exactly
    // halfway and is expected as 1234, while its byte is clamped to 255.
    NewDefaultStdMat()->SetDiffuse(Color(128.0f / 255.0f, 1.0f / 3.0f, 1234.5f), 0);
    EXPECT_TRUE(HasLine(Summary(), "      diffuse  128 85 255  (0.502, 0.3333, 1234)")) << Summary();
}

TEST_F(SummaryTest, ShadingAndChannelsAreNamed)
{
    // Rows must stay in order from shading 0, because the number after # is the material's
    // creation index. Shading 3 has no name and shows the bare number.
    const struct {
        int shading;
        const char *line;
    } shadings[] = {{0, "  #0 \"\"  shading 0 (constant)"},
                    {1, "  #1 \"\"  shading 1 (phong)"},
                    {2, "  #2 \"\"  shading 2 (metal)"},
                    {3, "  #3 \"\"  shading 3"}};
    for (const auto &c : shadings)
        NewDefaultStdMat()->SetShading(c.shading);
    // Channels without a name of their own (0, 3, 7 and 10) read as plain "channel". Enabling a
    // channel is enough to list it, with no texture or amount set.
    const struct {
        int channel;
        const char *line;
    } channels[] = {{0, "        0 channel  on"},    {1, "        1 texture 1/2 (diffuse)  on"},
                    {2, "        2 specular  on"},   {3, "        3 channel  on"},
                    {4, "        4 shininess  on"},  {5, "        5 self-illum  on"},
                    {6, "        6 opacity  on"},    {7, "        7 channel  on"},
                    {8, "        8 bump  on"},       {9, "        9 reflection  on"},
                    {10, "        10 channel  on"}};
    StdMat2 *m = NewDefaultStdMat();
    for (const auto &c : channels)
        m->EnableMap(c.channel, 1);
    const std::string text = Summary();
    for (const auto &c : shadings)
        EXPECT_TRUE(HasLine(text, c.line)) << c.line << "\n" << text;
    for (const auto &c : channels)
        EXPECT_TRUE(HasLine(text, c.line)) << c.line << "\n" << text;
}

TEST_F(SummaryTest, OnlyAnInvertedBitmapSaysSo)
{
    StdMat2 *m = NewDefaultStdMat();
    const int inverts[] = {1, 0};
    for (int i = 0; i < 2; ++i) {
        BitmapTex *b = NewDefaultBitmapTex();
        b->SetMapName(i ? "PLAIN.TGA" : "INV.TGA");
        // The second bitmap gets an explicit 0, which must print like an untouched one, with
        // nothing after the file name.
        b->GetTexout()->SetInvert(inverts[i]);
        m->SetSubTexmap(i + 1, b);
    }
    const std::string text = Summary();
    EXPECT_TRUE(HasLine(text, "          BitmapTex #0 \"INV.TGA\", inverted")) << text;
    EXPECT_TRUE(HasLine(text, "          BitmapTex #1 \"PLAIN.TGA\"")) << text;
}

TEST_F(SummaryTest, LibraryCountsItsOwnMaterials)
{
    NewDefaultStdMat()->SetName(CStr("LEFT OUT"));
    StdMat2 *in = NewDefaultStdMat();
    in->SetName(CStr("IN"));
    GetCOREInterface()->GetMaterialLibrary().Add(in);
    const std::string text = Summary();
    EXPECT_TRUE(HasLine(text, "Materials (2)")) << text;
    EXPECT_TRUE(HasLine(text, "Library (1)")) << text;
    // The library entry keeps the material's number from the full list, #1, not its position 0
    // within the library.
    EXPECT_TRUE(HasLine(text, "  #1 \"IN\"")) << text;
}

TEST_F(SummaryTest, EmptySession)
{
    // An exact comparison also fixes the order of the sections and shows that headings remain when
    // there is nothing under them.
    EXPECT_EQ(Summary(), "Imports\n"
                         "Options: sample spheres off, new library off\n"
                         "Materials (0)\n"
                         "Library (0)\n"
                         "Scene (0)\n");
}

} // namespace
