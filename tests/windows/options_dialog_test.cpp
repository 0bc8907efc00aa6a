// The options dialog on the real Win32 user interface: ShowOptionsDialog
// and OptionsDialogProc of the plug-in's code, dialog 104 from the resources
// of the built Vantrel.dli, driven from the dialog's own thread.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_driver.h"
#include "plugin/dialog.h"
#include "plugin/resource.h"
#include "standin/model.h"
#include "standin/ui.h"

// The plug-in's code is linked into this program without the module's
// entry: the program's instance handle variable stands in for the module's.
// The tests point it at the built module, whose resources hold dialog 104.
HINSTANCE ModuleInstance = nullptr;

namespace {

using wintest::Click;
using wintest::CloseBox;
using wintest::DialogSeen;
using wintest::Enter;
using wintest::Escape;
using wintest::Step;

class OptionsDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        module = LoadLibraryA(wintest::ModulePath().c_str());
        ASSERT_NE(module, nullptr) << "cannot load " << wintest::ModulePath();
    }
    static void TearDownTestSuite()
    {
        if (module)
            FreeLibrary(module);
        module = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(module, nullptr);
        standin::NewSession();
        ModuleInstance = module;
    }
    void TearDown() override { ModuleInstance = nullptr; }

    int Show(const std::vector<Step> &steps, DialogSeen &seen)
    {
        return wintest::RunDialog(steps, seen, [] { return ShowOptionsDialog(); });
    }

    static HMODULE module;
};
HMODULE OptionsDialogTest::module = nullptr;

struct ScriptCase {
    const char *name;
    std::vector<Step> steps;
    ImportOptionsT before;
    int result;
    ImportOptionsT after;
};

std::ostream &operator<<(std::ostream &os, const ScriptCase &c) { return os << c.name; }

class OptionsDialogScript : public OptionsDialogTest,
                            public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(OptionsDialogScript, EndsAndSetsTheOptionsAsThePersonChose)
{
    const ScriptCase &c = GetParam();
    ImportOptions = c.before;
    DialogSeen seen;
    const int result = Show(c.steps, seen);

    ASSERT_TRUE(seen.found) << "no dialog showed";
    EXPECT_FALSE(seen.forcedClosed) << "the dialog did not end after the script";
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(ImportOptions.createSceneEntries, c.after.createSceneEntries);
    EXPECT_EQ(ImportOptions.newLibrary, c.after.newLibrary);
    EXPECT_FALSE(IsWindow(seen.dlg)) << "the dialog window outlived ShowOptionsDialog";

    // Every opening starts the same, whatever the options were before.
    EXPECT_EQ(seen.Check(IDC_SCENE_ENTRIES), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(seen.Check(IDC_ADD_TO_LIBRARY), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(seen.Check(IDC_NEW_LIBRARY), static_cast<UINT>(BST_CHECKED));
    // The procedure gave the focus to the dialog window itself and answered
    // 0, asking the dialog manager for no focus of its own.
    ASSERT_TRUE(seen.initSeen);
    EXPECT_EQ(seen.initAnswer, 0);
    // (The system may then move the focus on when it activates the dialog.)
    ASSERT_FALSE(seen.focusDuringInit.empty());
    EXPECT_EQ(seen.focusDuringInit.front(), seen.dlg);
}

// Options before each case differ from what OK would set, so that an
// untouched field and a written one tell apart.
INSTANTIATE_TEST_SUITE_P(
    RealDialog, OptionsDialogScript,
    ::testing::Values(
        ScriptCase{"OkUntouched", {Click(IDOK)}, {1, 0}, 1, {0, 1}},
        ScriptCase{"CheckBoxThenOk", {Click(IDC_SCENE_ENTRIES), Click(IDOK)}, {0, 0}, 1, {1, 1}},
        ScriptCase{"AddThenEnter", {Click(IDC_ADD_TO_LIBRARY), Enter()}, {1, 1}, 1, {0, 0}},
        ScriptCase{"EnterUntouched", {Enter()}, {1, 0}, 1, {0, 1}},
        ScriptCase{"CheckBoxAddThenEnter",
                   {Click(IDC_SCENE_ENTRIES), Click(IDC_ADD_TO_LIBRARY), Enter()}, {0, 1}, 1, {1, 0}},
        ScriptCase{"NewAgainAfterAddThenOk",
                   {Click(IDC_ADD_TO_LIBRARY), Click(IDC_NEW_LIBRARY), Click(IDOK)}, {0, 0}, 1, {0, 1}},
        ScriptCase{"CheckBoxTwiceThenOk",
                   {Click(IDC_SCENE_ENTRIES), Click(IDC_SCENE_ENTRIES), Click(IDOK)}, {1, 0}, 1, {0, 1}},
        ScriptCase{"ChangesThenCancel",
                   {Click(IDC_SCENE_ENTRIES), Click(IDC_ADD_TO_LIBRARY), Click(IDCANCEL)}, {0, 1}, 0, {0, 1}},
        ScriptCase{"CancelUntouched", {Click(IDCANCEL)}, {1, 0}, 0, {1, 0}},
        ScriptCase{"ChangesThenEscape", {Click(IDC_SCENE_ENTRIES), Escape()}, {0, 1}, 0, {0, 1}},
        ScriptCase{"EscapeUntouched", {Escape()}, {1, 0}, 0, {1, 0}},
        ScriptCase{"ChangesThenCloseBox", {Click(IDC_ADD_TO_LIBRARY), CloseBox()}, {1, 1}, 0, {1, 1}},
        ScriptCase{"CloseBoxUntouched", {CloseBox()}, {0, 0}, 0, {0, 0}}),
    [](const ::testing::TestParamInfo<ScriptCase> &info) { return std::string(info.param.name); });

TEST_F(OptionsDialogTest, ReopeningAfterAnOkWithTheCheckBoxStartsUncheckedAgain)
{
    ImportOptions = {0, 0};
    DialogSeen first, second;
    ASSERT_EQ(Show({Click(IDC_SCENE_ENTRIES), Click(IDC_ADD_TO_LIBRARY), Click(IDOK)}, first), 1);
    EXPECT_EQ(ImportOptions.createSceneEntries, 1);
    EXPECT_EQ(ImportOptions.newLibrary, 0);
    ASSERT_EQ(Show({Click(IDCANCEL)}, second), 0);
    ASSERT_TRUE(second.found);
    EXPECT_EQ(second.Check(IDC_SCENE_ENTRIES), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(second.Check(IDC_NEW_LIBRARY), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(second.Check(IDC_ADD_TO_LIBRARY), static_cast<UINT>(BST_UNCHECKED));
    // Cancel kept what the OK before it set.
    EXPECT_EQ(ImportOptions.createSceneEntries, 1);
    EXPECT_EQ(ImportOptions.newLibrary, 0);
}

// Dialog 104 as the system built it from the module's template.
TEST_F(OptionsDialogTest, TheDialogIsBuiltFromTemplate104)
{
    DialogSeen seen;
    ASSERT_EQ(Show({Click(IDCANCEL)}, seen), 0);
    ASSERT_TRUE(seen.found);

    EXPECT_EQ(seen.caption, "Vantrel Import Plugin");
    EXPECT_EQ(seen.style & 0x90C800C0u, 0x90C800C0u) << std::hex << seen.style;
    EXPECT_TRUE(seen.closeBoxEnabled) << "the caption has an enabled close button";
    // 112 x 135 dialog units in the dialog's own font.
    EXPECT_EQ(seen.client.right - seen.client.left,
              seen.templateInPixels.right - seen.templateInPixels.left);
    EXPECT_EQ(seen.client.bottom - seen.client.top,
              seen.templateInPixels.bottom - seen.templateInPixels.top);

    struct Expected {
        int id;
        const char *className;
        const char *text;
        DWORD style;
    };
    const Expected expected[] = {
        {0xFFFF, "Static", "Version 3.0 Jul 11th, 1999", 0x50000001},
        {0xFFFF, "Static", VANTREL_AUTHOR_LINE, 0x50000001},
        {0xFFFF, "Static", VANTREL_WEB_SITE, 0x50000001},
        {0xFFFF, "Static", VANTREL_WEB_PAGE, 0x50000001},
        {0xFFFF, "Button", "Scene", 0x50000007},
        {1034, "Button", "create &scene entries", 0x50010003},
        {0xFFFF, "Button", "Material library", 0x50000007},
        {1029, "Button", "add to &library", 0x50020009},
        {1030, "Button", "create &new library", 0x50000009},
        {1, "Button", "OK", 0x50010001},
        {2, "Button", "Cancel", 0x50010000},
    };
    ASSERT_EQ(seen.controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        EXPECT_EQ(seen.controls[i].id, expected[i].id);
        EXPECT_EQ(seen.controls[i].className, expected[i].className);
        EXPECT_EQ(seen.controls[i].text, expected[i].text);
        // The system gives the selected radio button of a group the tab
        // stop and takes it from the others.
        DWORD style = seen.controls[i].style;
        if ((expected[i].style & 0xF) == 0x9) {
            EXPECT_EQ((style & WS_TABSTOP) != 0, seen.Check(expected[i].id) == BST_CHECKED);
            style &= ~static_cast<DWORD>(WS_TABSTOP);
        }
        EXPECT_EQ(style, expected[i].style) << std::hex << seen.controls[i].style;
    }
}

// A window of the host that is active when the dialog opens: it becomes
// the owner and is disabled while the dialog is open, but the dialog is
// centred over the host's main window.
class HostWindow {
public:
    explicit HostWindow(RECT r)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VantrelTestHostWindow";
        RegisterClassA(&wc);
        wnd = CreateWindowExA(0, wc.lpszClassName, "Host panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                              wc.hInstance, nullptr);
        if (wnd) {
            SetForegroundWindow(wnd);
            SetActiveWindow(wnd);
        }
    }
    ~HostWindow()
    {
        if (wnd)
            DestroyWindow(wnd);
    }
    HWND wnd = nullptr;
};

TEST_F(OptionsDialogTest, OwnedByTheActiveWindowCentredOverTheMainWindow)
{
    HostWindow panel(RECT{20, 10, 320, 210});
    ASSERT_NE(panel.wnd, nullptr);
    ASSERT_EQ(GetActiveWindow(), panel.wnd);

    DialogSeen seen;
    ASSERT_EQ(Show({Click(IDOK)}, seen), 1);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.owner, panel.wnd);
    EXPECT_FALSE(seen.ownerEnabled) << "the owner is disabled while the dialog is open";
    EXPECT_TRUE(IsWindowEnabled(panel.wnd)) << "and enabled again after";

    RECT main{};
    ASSERT_TRUE(GetWindowRect(standin::MainWindow(), &main));
    const int dx = (seen.window.left + seen.window.right) - (main.left + main.right);
    const int dy = (seen.window.top + seen.window.bottom) - (main.top + main.bottom);
    // Centres in doubled pixels: at most one pixel off for odd sizes.
    EXPECT_LE(std::abs(dx), 1) << "dialog " << seen.window.left << "," << seen.window.top << " main "
                               << main.left << "," << main.top << "," << main.right << "," << main.bottom;
    EXPECT_LE(std::abs(dy), 1);
}

TEST_F(OptionsDialogTest, NoDialogWithoutTheTemplateCountsAsCancel)
{
    // This program carries no dialog 104 of its own.
    ModuleInstance = GetModuleHandleA(nullptr);
    ImportOptions = {1, 0};
    DialogSeen seen;
    EXPECT_EQ(Show({Click(IDOK)}, seen), 0);
    EXPECT_FALSE(seen.found);
    EXPECT_EQ(ImportOptions.createSceneEntries, 1);
    EXPECT_EQ(ImportOptions.newLibrary, 0);
}

} // namespace
