// Dialog 104 as the resource compiler wrote it into Vantrel.res: the
// template's header and every control, read back with the stand-in's
// template reader.
#include <gtest/gtest.h>

#include "plugin/maker.h"
#include "dialog_support.h"

namespace {

using standin::DialogTemplate;
using standin::ResId;

const DialogTemplate &Dialog104()
{
    static const DialogTemplate t = [] {
        DialogTemplate out;
        const std::vector<standin::Resource> res = dlgtest::CompiledResources();
        const standin::Resource *r = standin::FindResourceEntry(
            res, ResId::Ordinal(standin::RES_TYPE_DIALOG), ResId::Ordinal(104));
        EXPECT_NE(r, nullptr) << "no dialog 104 in " << VANTREL_RES_FILE;
        if (r) {
            EXPECT_TRUE(standin::ParseDialogTemplate(r->data.data(), r->data.size(), out));
        }
        return out;
    }();
    return t;
}

TEST(Dialog104Template, HeaderIsAClassicTemplateOfTheGivenSizeStyleAndFont)
{
    const DialogTemplate &t = Dialog104();
    EXPECT_EQ(t.style, 0x90C800C0u);
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 112);
    EXPECT_EQ(t.cy, 135);
    EXPECT_EQ(t.menu, ResId()) << "no menu";
    EXPECT_EQ(t.cls, ResId()) << "the default dialog class";
    EXPECT_EQ(t.title, "Vantrel Import Plugin");
    EXPECT_TRUE(t.hasFont);
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.face, "MS Sans Serif");
    EXPECT_EQ(t.items.size(), 11u);
}

struct Row {
    uint16_t atom; // 0x80 button, 0x82 static
    int id;
    const char *text;
    int x, y, cx, cy;
    uint32_t style;
};

const Row kRows[] = {
    {0x82, -1, "Version 3.0 Jul 11th, 1999", 5, 4, 100, 8, 0x50000001},
    {0x82, -1, "by " VANTREL_AUTHOR, 5, 14, 100, 8, 0x50000001},
    {0x82, -1, VANTREL_WEB_SITE, 5, 24, 100, 8, 0x50000001},
    {0x82, -1, VANTREL_WEB_PAGE, 5, 34, 100, 8, 0x50000001},
    {0x80, -1, "Scene", 3, 47, 107, 27, 0x50000007},
    {0x80, 1034, "create &scene entries", 10, 59, 80, 10, 0x50010003},
    {0x80, -1, "Material library", 3, 79, 107, 34, 0x50000007},
    {0x80, 1029, "add to &library", 10, 88, 56, 10, 0x50020009},
    {0x80, 1030, "create &new library", 10, 100, 71, 10, 0x50000009},
    {0x80, 1, "OK", 3, 119, 50, 14, 0x50010001},
    {0x80, 2, "Cancel", 60, 119, 50, 14, 0x50010000},
};

class Dialog104Control : public ::testing::TestWithParam<size_t> {};

TEST_P(Dialog104Control, MatchesItsRow)
{
    const size_t i = GetParam();
    const Row &row = kRows[i];
    ASSERT_LT(i, Dialog104().items.size());
    const standin::DialogItemTemplate &item = Dialog104().items[i];
    EXPECT_EQ(item.cls, ResId::Ordinal(row.atom));
    EXPECT_EQ(item.id, static_cast<uint16_t>(row.id));
    EXPECT_EQ(item.title, ResId::Name(row.text));
    EXPECT_EQ(item.x, row.x);
    EXPECT_EQ(item.y, row.y);
    EXPECT_EQ(item.cx, row.cx);
    EXPECT_EQ(item.cy, row.cy);
    EXPECT_EQ(item.style, row.style) << std::hex << item.style;
    EXPECT_EQ(item.exStyle, 0u);
    EXPECT_TRUE(item.creationData.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryRow, Dialog104Control,
                         ::testing::Range<size_t>(0, sizeof(kRows) / sizeof(kRows[0])));

TEST(Dialog104Template, TheMakersLinesAreTheTextsTheVersionBlockRepeats)
{
    // Line 2 is the author line; lines 3 and 4 together are the address of
    // the plug-in's page.
    const DialogTemplate &t = Dialog104();
    ASSERT_EQ(t.items.size(), 11u);
    EXPECT_EQ("http://" + t.items[2].title.name + t.items[3].title.name, VANTREL_WEB_ADDRESS);
}

// The Win32 dialog stand-in exists only off Windows.
#if !defined(_WIN32)
// Each row of kRows in the dialog's client area, in pixels: dialog units
// times 6 / 4 across and 13 / 8 down, rounded to the nearest pixel (x 5 is
// 7.5 and gives 8; y 59 is 95.875 and gives 96).
const standin::Rect kPixels[] = {
    {8, 7, 158, 20},    {8, 23, 158, 36},  {8, 39, 158, 52},    {8, 55, 158, 68},
    {5, 76, 166, 120},  {15, 96, 135, 112}, {5, 128, 166, 183}, {15, 143, 99, 159},
    {15, 163, 122, 179}, {5, 193, 80, 216}, {90, 193, 165, 216},
};
static_assert(sizeof(kPixels) / sizeof(kPixels[0]) == sizeof(kRows) / sizeof(kRows[0]),
              "one rectangle for each row");

TEST(Dialog104Template, TheStandInBuildsTheDialogModelFromIt)
{
    // Kinds, groups and the tab order follow from the styles alone.
    dlgtest::FakeModule module(dlgtest::CompiledRes());
    standin::ResetUi();
    struct Seen {
        std::vector<standin::Control> controls;
        std::vector<size_t> tabs;
        int defaultId = 0;
        bool closeBox = false;
    };
    static Seen seen;
    auto proc = [](HWND dlg, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            const standin::Dialog *d = standin::OpenDialog(dlg);
            seen.controls = d->controls;
            seen.tabs = d->TabOrder();
            seen.defaultId = d->DefaultButtonId();
            seen.closeBox = d->HasCloseBox();
            EndDialog(dlg, 7);
        }
        return 0;
    };
    ASSERT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(104), standin::MainWindow(), proc, 0),
              7);
    using K = standin::ControlKind;
    const K kinds[] = {K::Static,          K::Static,          K::Static,        K::Static,
                       K::GroupBox,        K::AutoCheckBox,    K::GroupBox,      K::AutoRadioButton,
                       K::AutoRadioButton, K::DefPushButton,   K::PushButton};
    ASSERT_EQ(seen.controls.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(seen.controls[i].kind, kinds[i]) << "control " << i;
        EXPECT_EQ(seen.controls[i].text, kRows[i].text);
        EXPECT_TRUE(seen.controls[i].visible);
        EXPECT_TRUE(seen.controls[i].enabled);
        const standin::Rect &r = seen.controls[i].rect;
        EXPECT_EQ(r, kPixels[i]) << "control " << i << ": " << r.left << ", " << r.top << " - "
                                 << r.right << ", " << r.bottom;
    }
    EXPECT_EQ(seen.controls[5].accessKey, 's');
    EXPECT_EQ(seen.controls[7].accessKey, 'l');
    EXPECT_EQ(seen.controls[8].accessKey, 'n');
    // The first control starts a group of its own accord; the two radio
    // buttons share the group that 1029 starts.
    EXPECT_TRUE(seen.controls[0].groupStart);
    EXPECT_FALSE(seen.controls[1].groupStart);
    EXPECT_TRUE(seen.controls[7].groupStart);
    EXPECT_FALSE(seen.controls[8].groupStart);
    EXPECT_EQ(seen.controls[8].group, 7);
    EXPECT_NE(seen.controls[5].group, 7);
    // Tab stops: the check box, OK, Cancel; the radio buttons have none.
    EXPECT_EQ(seen.tabs, (std::vector<size_t>{5, 9, 10}));
    EXPECT_EQ(seen.defaultId, IDOK);
    EXPECT_TRUE(seen.closeBox);
}
#endif // !_WIN32

} // namespace
