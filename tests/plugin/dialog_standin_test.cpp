// The Win32 dialog stand-in on hand-made templates: automatic buttons and
// their groups, keys, focus, the ways a dialog cannot be created, and what
// the calls answer outside a dialog.

// The Win32 dialog stand-in exists only off Windows.
#if !defined(_WIN32)
#include <functional>

#include <gtest/gtest.h>

#include "dialog_support.h"

namespace {

using namespace dlgtest;
using standin::DialogRun;
using standin::UserAction;

constexpr uint32_t kPush = 0x0, kDefPush = 0x1, kCheck = 0x2, kAutoCheck = 0x3, kAuto3State = 0x6,
                   kGroupBox = 0x7, kAutoRadio = 0x9;
// Kept apart so that a control can be made without kVisible, which is what the hidden cases below
// need.
constexpr uint32_t kChild = 0x40000000, kVisible = 0x10000000;

// The procedure of the hand-made dialogs: OK and Cancel end them; whatever
// the test wants done in WM_INITDIALOG is done there.
std::function<INT_PTR(HWND)> onInit;

INT_PTR CALLBACK TestProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    // The answer decides the first focus: nonzero lets the dialog give it to the first tab stop, 0
    // leaves it where the callback put it.
    if (msg == WM_INITDIALOG)
        return onInit ? onInit(dlg) : 0;
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // 10 and 20 differ from IDOK and IDCANCEL, which are 1 and 2, so a test can tell the
        // procedure's result from a command number handed through.
        EndDialog(dlg, LOWORD(wParam) == IDOK ? 10 : 20);
        return 1;
    }
    // Other commands are left unhandled and the dialog stays open, so a script has to finish with
    // something that gives IDOK or IDCANCEL.
    return 0;
}

class StandIn : public ::testing::Test {
protected:
    void SetUp() override { standin::ResetUi(); }
    void TearDown() override
    {
        // Some callbacks hold references to locals of the test body, which are gone by now.
        // Dropping the callback keeps a later dialog from calling it.
        onInit = nullptr;
        standin::ResetUi();
    }

    // Runs a dialog made of these items with these actions.
    INT_PTR Run(const std::vector<ItemSpec> &items, std::vector<UserAction> actions,
                uint32_t style = kPopupCaptionSysMenu, DLGPROC proc = TestProc)
    {
        // The module has to live until the dialog has closed. As the dialog is modal, a local is
        // enough.
        FakeModule module(DialogRes(1, DialogTemplateBytes(style, "Test", items)));
        standin::ScriptDialogs(std::move(actions));
        return DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), standin::MainWindow(), proc, 0);
    }

    // Runs are listed in the order the dialogs were opened, so after a nested dialog this is the
    // inner one. At least one dialog must have been tried.
    const DialogRun &Last() const { return standin::DialogRuns().back(); }
    // The result of Find is not checked, so id has to be a control of the last dialog.
    UINT State(int id) const { return Last().final.Find(id)->check; }

    std::vector<std::string> Commands() const
    {
        // The numbers come in the order the procedure got them, for every notification code. Enter
        // on the default button adds "1", Escape adds "2".
        std::vector<std::string> out;
        for (const standin::DialogMessage &m : Last().messages)
            if (m.msg == WM_COMMAND)
                out.push_back(std::to_string(LOWORD(m.wParam)));
        return out;
    }
};

// Ends most of the dialogs here: as the default button it receives Enter whenever no other push
// button has the focus, and TestProc then returns 10.
const ItemSpec kOkButton = Item(kChildVisible | kTabStop | kDefPush, IDOK, kButton, "OK");

TEST_F(StandIn, AutomaticRadioButtonsSelectWithinTheirGroupOnly)
{
    onInit = [](HWND dlg) {
        CheckDlgButton(dlg, 11, BST_CHECKED);
        CheckDlgButton(dlg, 13, BST_CHECKED);
        return INT_PTR(0);
    };
    // The kGroup style on 11 and 13 starts two groups, 11 with 12 and 13 with 14. Each group
    // begins with its first button checked by onInit.
    const std::vector<ItemSpec> items = {
        Item(kChildVisible | kGroup | kAutoRadio, 11, kButton, "a"),
        Item(kChildVisible | kAutoRadio, 12, kButton, "b"),
        Item(kChildVisible | kGroup | kAutoRadio, 13, kButton, "c"),
        Item(kChildVisible | kAutoRadio, 14, kButton, "d"),
        kOkButton,
    };
    ASSERT_EQ(Run(items, {UserAction::ClickOn(12), UserAction::PressEnter()}), 10);
    EXPECT_EQ(State(11), 0u);
    EXPECT_EQ(State(12), 1u);
    EXPECT_EQ(State(13), 1u);
    EXPECT_EQ(State(14), 0u);

    // onInit runs again and restores 11 and 13. Click 14 then clears 13, and click 12 clears 11,
    // each without touching the other group.
    ASSERT_EQ(Run(items, {UserAction::ClickOn(14), UserAction::ClickOn(12), UserAction::PressEnter()}),
              10);
    EXPECT_EQ(State(11), 0u);
    EXPECT_EQ(State(12), 1u);
    EXPECT_EQ(State(13), 0u);
    EXPECT_EQ(State(14), 1u);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"14", "12", "1"}));
}

struct ClickCase {
    const char *name;
    uint32_t style; // the whole window style
    int clicks;
    // The check state at the end: 0 unchecked, 1 checked, 2 indeterminate.
    UINT state;
    size_t commands; // BN_CLICKED commands the procedure heard from the control
};

// Lets gtest print a case by its name; without it the failure message would show the raw bytes of
// the struct.
std::ostream &operator<<(std::ostream &os, const ClickCase &c) { return os << c.name; }

class StandInClick : public StandIn, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(StandInClick, ButtonsChangeTheirOwnStateOnlyWhenAutomatic)
{
    const ClickCase &c = GetParam();
    std::vector<UserAction> actions(static_cast<size_t>(c.clicks), UserAction::ClickOn(30));
    actions.push_back(UserAction::PressEnter());
    // The OK button closes the dialog even when the control under test ignores its clicks, so a
    // result of 10 says nothing yet about that control.
    ASSERT_EQ(Run({Item(c.style, 30, kButton, "x"), kOkButton}, actions), 10);
    EXPECT_EQ(State(30), c.state);
    EXPECT_EQ(Last().final.Find(30)->visible, (c.style & kVisible) != 0);
    size_t heard = 0;
    // Filters out the IDOK command that Enter adds at the end.
    for (const std::string &id : Commands())
        heard += id == "30";
    EXPECT_EQ(heard, c.commands);
    // A click that reaches the procedure is one that had an effect.
    ASSERT_EQ(Last().actions.size(), actions.size());
    // One expectation serves every click, because in each case either all clicks are heard or none
    // is.
    for (int i = 0; i < c.clicks; ++i)
        EXPECT_EQ(Last().actions[static_cast<size_t>(i)].effect, c.commands > 0) << "click " << i;
}

// The three-state box goes 0, 1, 2, 0, so two clicks end at 2 and three at 0. The kCheck box is
// heard but stays 0, because changing it is the procedure's task and TestProc does not do it. A
// selected radio button stays selected on a second click yet is heard both times.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandInClick,
    ::testing::Values(ClickCase{"AutoCheckOnce", kChildVisible | kAutoCheck, 1, 1, 1},
                      ClickCase{"AutoCheckTwice", kChildVisible | kAutoCheck, 2, 0, 2},
                      ClickCase{"CheckBoxLeftToTheProcedure", kChildVisible | kCheck, 1, 0, 1},
                      ClickCase{"ThreeStateCyclesToIndeterminate", kChildVisible | kAuto3State, 2, 2,
                                2},
                      ClickCase{"ThreeStateBackToUnchecked", kChildVisible | kAuto3State, 3, 0, 3},
                      ClickCase{"AutoRadioStaysSelected", kChildVisible | kAutoRadio, 2, 1, 2},
                      ClickCase{"DisabledControlIgnoresClicks", kChildVisible | kAutoCheck | kDisabled, 2,
                                0, 0},
                      ClickCase{"GroupBoxHearsNothing", kChildVisible | kGroupBox, 1, 0, 0},
                      // Without WS_VISIBLE the control is hidden: nothing to click.
                      ClickCase{"HiddenControlIgnoresClicks", kChild | kAutoCheck, 2, 0, 0},
                      ClickCase{"HiddenPushButtonIgnoresClicks", kChild | kPush, 1, 0, 0}),
    [](const ::testing::TestParamInfo<ClickCase> &p) { return std::string(p.param.name); });

TEST_F(StandIn, AClickedControlTakesTheFocus)
{
    // Neither 30 nor 31 has kTabStop: a click moves the focus to a control that the tab order
    // would skip.
    const std::vector<ItemSpec> items = {
        Item(kChildVisible | kAutoCheck, 30, kButton, "box"),
        Item(kChildVisible | kPush, 31, kButton, "apply"),
        kOkButton,
        Item(kChildVisible | kPush, IDCANCEL, kButton, "Cancel"),
    };
    ASSERT_EQ(Run(items, {UserAction::ClickOn(30), UserAction::PressEscape()}), 20);
    EXPECT_EQ(Last().afterInit.focus, nullptr) << "nobody gave the focus at the start";
    EXPECT_EQ(Last().final.focus, Last().final.Find(30)->hwnd);

    // The clicked push button has the focus, so Enter presses it and not the
    // default button; the procedure ignores 31, and Escape ends the dialog.
    ASSERT_EQ(Run(items, {UserAction::ClickOn(30), UserAction::ClickOn(31), UserAction::PressEnter(),
                          UserAction::PressEscape()}),
              20);
    EXPECT_EQ(Last().final.focus, Last().final.Find(31)->hwnd);
    // In order: the click on the box, the click on 31, Enter sent to the focused 31, and Escape as
    // IDCANCEL.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"30", "31", "31", "2"}));
}

TEST_F(StandIn, EnterGoesToTheFocusedPushButtonElseTheDefaultElseIdOk)
{
    // No default button: Enter is command IDOK.
    ASSERT_EQ(Run({Item(kChildVisible | kPush, IDOK, kButton, "OK")}, {UserAction::PressEnter()}), 10);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"1"}));

    // A focused push button takes Enter.
    onInit = [](HWND dlg) {
        SetFocus(standin::OpenDialog(dlg)->Find(IDCANCEL)->hwnd);
        // With 0 the focus stays on Cancel. An answer of 1 would ask the dialog to move it to the
        // first tab stop, the OK button.
        return INT_PTR(0);
    };
    // 20 and not 10: the focused Cancel button wins over kOkButton, although that is the default
    // button.
    ASSERT_EQ(Run({kOkButton, Item(kChildVisible | kPush, IDCANCEL, kButton, "Cancel")},
                  {UserAction::PressEnter()}),
              20);
}

TEST_F(StandIn, AnInitAnswerOfTrueGivesTheFirstTabStopTheFocus)
{
    onInit = [](HWND) { return INT_PTR(1); };
    const std::vector<ItemSpec> items = {
        Item(kChildVisible, 0xFFFF, kStatic, "label"),
        Item(kChildVisible | kAutoCheck, 40, kButton, "no tab stop"),
        Item(kChildVisible | kTabStop | kAutoCheck, 41, kButton, "tab stop"),
        kOkButton,
    };
    // The focus is on a check box, which does not take Enter, so the default button is pressed.
    ASSERT_EQ(Run(items, {UserAction::PressEnter()}), 10);
    EXPECT_EQ(Last().afterInit.focus, Last().afterInit.Find(41)->hwnd);
    // The first message is WM_INITDIALOG. Its wParam names the control that is to get the focus,
    // before the procedure has answered.
    EXPECT_EQ(Last().messages[0].wParam, reinterpret_cast<WPARAM>(Last().afterInit.Find(41)->hwnd));
}

TEST_F(StandIn, ALabelsAccessKeyMovesTheFocusOnWithoutClicking)
{
    const std::vector<ItemSpec> items = {
        Item(kChildVisible, 0xFFFF, kStatic, "&Name"),
        Item(kChildVisible | kAutoCheck, 50, kButton, "box"),
        kOkButton,
    };
    // The static text cannot take the focus, so its key passes it to the next control, 50. Had the
    // key counted as a click, the box would be checked and "50" would be among the commands.
    ASSERT_EQ(Run(items, {UserAction::Key('n'), UserAction::PressEnter()}), 10);
    EXPECT_EQ(Last().final.focus, Last().final.Find(50)->hwnd);
    EXPECT_EQ(State(50), 0u);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"1"}));
}

TEST_F(StandIn, ADialogNobodyCentresLiesAtItsTemplatePositionOverItsOwner)
{
    // The template's x and y (offsets 10 and 12 of its header) at 10, 16
    // dialog units; the owner's top left corner at 100, 200.
    std::vector<uint8_t> tmpl = DialogTemplateBytes(kPopupCaptionSysMenu, "Test", {kOkButton});
    // Two style DWORDs and the item count take 10 bytes, so x is at 10 and y at 12. Writing the
    // low byte is enough for values below 256 as long as the high bytes are 0.
    tmpl[10] = 10;
    tmpl[12] = 16;
    FakeModule module(DialogRes(1, tmpl));
    const HWND owner = standin::CreateHostWindow({100, 200, 500, 600}, "panel");
    standin::ScriptDialogs({UserAction::PressEnter()});
    ASSERT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), owner, TestProc, 0), 10);
    EXPECT_EQ(Last().final.x, 10);
    EXPECT_EQ(Last().final.y, 16);
    // Tells a position that comes from the template from one that CenterWindow set.
    EXPECT_EQ(Last().final.centredOver, nullptr);
    // 10 x 6 / 4 = 15 pixels across and 16 x 13 / 8 = 26 down from the
    // owner; 100 x 80 units are 150 x 130 pixels.
    const standin::Rect expected{115, 226, 265, 356};
    EXPECT_EQ(Last().afterInit.rect, expected);
    EXPECT_EQ(Last().final.rect, expected);
}

TEST_F(StandIn, ANestedDialogLeavesAnOwnerItFoundDisabledDisabled)
{
    // A dialog owned by the panel opens a second one owned by the panel
    // while it is open. When the second one closes the first is still open:
    // the panel stays disabled until the first one closes.
    const HWND panel = standin::CreateHostWindow({0, 0, 100, 100}, "panel");
    FakeModule module(DialogRes(1, DialogTemplateBytes(kPopupCaptionSysMenu, "Test", {kOkButton})));
    // Both start with values the checks at the end reject, so the test also fails if the nested
    // dialog is never opened.
    INT_PTR inner = 0;
    bool enabledAfterInner = true;
    onInit = [&](HWND) {
        // A procedure of its own, since TestProc would call onInit again and open dialogs without
        // end. It captures nothing, which is what lets a lambda convert to a DLGPROC.
        auto endAtOnce = [](HWND dlg, UINT msg, WPARAM, LPARAM) -> INT_PTR {
            if (msg == WM_INITDIALOG)
                EndDialog(dlg, 5);
            return 0;
        };
        inner = DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), panel, endAtOnce, 0);
        // Read here, while the outer dialog is still starting: this is the moment at which an
        // owner enabled too early would show.
        enabledAfterInner = standin::WindowEnabled(panel);
        return INT_PTR(0);
    };
    // One Enter is enough for two dialogs, because the inner one ends during its start and asks
    // for no action.
    standin::ScriptDialogs({UserAction::PressEnter()});
    ASSERT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), panel, TestProc, 0), 10);
    EXPECT_EQ(inner, 5);
    EXPECT_FALSE(enabledAfterInner);
    ASSERT_EQ(standin::DialogRuns().size(), 2u);
    // Index 1 is the nested dialog, index 0 the one that was opened first.
    EXPECT_FALSE(standin::DialogRuns()[1].ownerEnabledAfter) << "after the nested dialog";
    EXPECT_TRUE(standin::DialogRuns()[0].ownerDisabledWhileOpen);
    EXPECT_TRUE(standin::DialogRuns()[0].ownerEnabledAfter);
    EXPECT_TRUE(standin::WindowEnabled(panel));
}

TEST_F(StandIn, CheckRadioButtonClearsTheWholeRangeButTheButtonItChecks)
{
    // Buttons 10 to 14, all checked first; then CheckRadioButton(11, 13, n).
    struct Case {
        int check;
        UINT states[5]; // of 10 to 14
    };
    const Case cases[] = {
        {11, {1, 1, 0, 0, 1}},
        {12, {1, 0, 1, 0, 1}},
        {13, {1, 0, 0, 1, 1}},
        {14, {1, 0, 0, 0, 1}}, // outside the range: the range is only cleared
    };
    std::vector<ItemSpec> items;
    // No button has kGroup, so all five are one group. What is left checked at 10 and 14 therefore
    // shows that the call works on the range of ids and not on the group.
    for (uint16_t id = 10; id <= 14; ++id)
        items.push_back(Item(kChildVisible | kAutoRadio, id, kButton, "r"));
    items.push_back(kOkButton);
    for (const Case &c : cases) {
        onInit = [&c](HWND dlg) {
            // CheckDlgButton sets one button and leaves its neighbours alone, so all five can be
            // checked at once, which clicks could not achieve.
            for (int id = 10; id <= 14; ++id)
                CheckDlgButton(dlg, id, BST_CHECKED);
            // With check 12, buttons 11 to 13 are cleared and 12 is set again, giving 1, 0, 1, 0,
            // 1 for 10 to 14.
            CheckRadioButton(dlg, 11, 13, c.check);
            return INT_PTR(0);
        };
        ASSERT_EQ(Run(items, {UserAction::PressEnter()}), 10);
        for (int id = 10; id <= 14; ++id)
            EXPECT_EQ(State(id), c.states[id - 10])
                << "CheckRadioButton(11, 13, " << c.check << "), button " << id;
    }
}

// The procedure of the confirmation tests: it reads check box 1034 and
// radio button 1030, as the importer's procedure does on OK, while handling
// each command of readOn, and ends the dialog with okCode on IDOK.
struct Confirming {
    std::vector<int> readOn;
    INT_PTR okCode = 1;
};
// The procedure reads its settings from here, so a test has to assign them before each Run. The
// fixture does not reset them.
Confirming confirming;

INT_PTR CALLBACK ConfirmingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg != WM_COMMAND)
        return 0;
    const int id = LOWORD(wParam);
    // The reads come before EndDialog, so those made on IDOK belong to the command that ends the
    // dialog.
    for (int read : confirming.readOn)
        if (read == id) {
            IsDlgButtonChecked(dlg, 1034);
            IsDlgButtonChecked(dlg, 1030);
        }
    if (id == IDOK) {
        EndDialog(dlg, confirming.okCode);
        return 1;
    }
    return 0;
}

// Clicking 1034 or 1030 changes its state and also sends a command, so either id can be used in
// readOn.
const std::vector<ItemSpec> kOptionItems = {
    Item(kChildVisible | kTabStop | kAutoCheck, 1034, kButton, "scene"),
    Item(kChildVisible | kGroup | kAutoRadio, 1029, kButton, "add"),
    Item(kChildVisible | kAutoRadio, 1030, kButton, "new"),
    kOkButton,
};

struct ConfirmCase {
    const char *name;
    std::vector<int> readOn;
    INT_PTR okCode;
    bool confirms; // false: what was confirmed before stays
};

std::ostream &operator<<(std::ostream &os, const ConfirmCase &c) { return os << c.name; }

class StandInConfirm : public StandIn, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(StandInConfirm, OnlyReadsOfTheCommandThatEndsTheDialogWithOneConfirm)
{
    const ConfirmCase &c = GetParam();
    // First a dialog that confirms 1034 checked and 1030 not.
    confirming = {{IDOK}, 1};
    ASSERT_EQ(Run(kOptionItems, {UserAction::ClickOn(1034), UserAction::PressEnter()},
                  kPopupCaptionSysMenu, ConfirmingProc),
              1);
    // createSceneEntries follows box 1034 and newLibrary follows button 1030. This run leaves 1
    // and 0, the opposite of what the second run would confirm, so a changed value cannot go
    // unnoticed.
    ASSERT_EQ(standin::LastConfirmedOptions().createSceneEntries, 1);
    ASSERT_EQ(standin::LastConfirmedOptions().newLibrary, 0);

    // Then the case, where every read finds 1034 unchecked and 1030 checked.
    confirming = {c.readOn, c.okCode};
    ASSERT_EQ(Run(kOptionItems, {UserAction::ClickOn(1030), UserAction::PressEnter()},
                  kPopupCaptionSysMenu, ConfirmingProc),
              c.okCode);
    size_t reads = 0;
    for (const standin::UiCall &call : Last().calls)
        reads += call.op == "IsDlgButtonChecked";
    // Two reads for each id in readOn, as the script makes each of those commands happen once.
    // This rules out a case that passes because its reads never took place.
    EXPECT_EQ(reads, 2 * c.readOn.size());
    const standin::ConfirmedOptions after = standin::LastConfirmedOptions();
    EXPECT_EQ(after.createSceneEntries, c.confirms ? 0 : 1);
    EXPECT_EQ(after.newLibrary, c.confirms ? 1 : 0);
}

// One condition at a time is taken away from the first case: the reads come with an earlier
// command, the dialog ends with 2 or 0, or nothing is read at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandInConfirm,
    ::testing::Values(ConfirmCase{"ReadOnOkEndingWithOne", {IDOK}, 1, true},
                      ConfirmCase{"ReadOnAnEarlierClickOnly", {1030}, 1, false},
                      ConfirmCase{"ReadOnOkEndingWithTwo", {IDOK}, 2, false},
                      ConfirmCase{"ReadOnOkEndingWithZero", {IDOK}, 0, false},
                      ConfirmCase{"NothingRead", {}, 1, false}),
    [](const ::testing::TestParamInfo<ConfirmCase> &p) { return std::string(p.param.name); });

TEST_F(StandIn, EndDialogDuringInitEndsItBeforeAnyoneIsAsked)
{
    onInit = [](HWND dlg) {
        EndDialog(dlg, 33);
        return INT_PTR(0);
    };
    // The returned script is kept to ask afterwards how many actions were left unused.
    auto script = standin::ScriptDialogs({UserAction::PressEnter()});
    FakeModule module(DialogRes(1, DialogTemplateBytes(kPopupCaptionSysMenu, "Test", {kOkButton})));
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), nullptr, TestProc, 0), 33);
    // The Enter is still there: the dialog was over before the responder was asked.
    EXPECT_EQ(script->Remaining(), 1u);
    EXPECT_TRUE(Last().actions.empty());
}

TEST_F(StandIn, AResponderThatRunsOutGetsTheCloseBoxAndThenTheDialogIsGivenUp)
{
    // With a close box the dialog is cancelled by it.
    EXPECT_EQ(Run({kOkButton}, {}), 20);
    EXPECT_TRUE(Last().responderRanOut);
    ASSERT_EQ(Last().actions.size(), 1u);
    EXPECT_EQ(Last().actions[0].action.kind, UserAction::Kind::CloseBox);

    // Without one nothing can end it.
    EXPECT_EQ(Run({kOkButton}, {}, kPopupCaption), -1);
    EXPECT_TRUE(Last().responderRanOut);
    EXPECT_FALSE(Last().failure.empty());
    ASSERT_EQ(Last().actions.size(), 1u);
    EXPECT_FALSE(Last().actions[0].effect);
    // The owner was disabled while the dialog was open and has to be enabled again on this way out
    // too.
    EXPECT_TRUE(standin::WindowEnabled(standin::MainWindow()));
}

TEST_F(StandIn, WithoutAResponderEnterIsPressedOnce)
{
    // The checked box shows that the single Enter accepts the dialog as it was set up and changes
    // nothing in it.
    onInit = [](HWND dlg) {
        CheckDlgButton(dlg, 60, BST_CHECKED);
        return INT_PTR(0);
    };
    FakeModule module(DialogRes(
        1, DialogTemplateBytes(kPopupCaptionSysMenu, "Test",
                               {Item(kChildVisible | kAutoCheck, 60, kButton, "x"), kOkButton})));
    standin::SetDialogResponder(nullptr);
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), nullptr, TestProc, 0), 10);
    EXPECT_EQ(State(60), 1u);
    ASSERT_EQ(Last().actions.size(), 1u);
    EXPECT_EQ(Last().actions[0].action.kind, UserAction::Kind::Enter);
}

TEST_F(StandIn, TemplatesAreFoundByOrdinalByNumberTextAndByNameInAnyCase)
{
    const std::vector<uint8_t> tmpl = DialogTemplateBytes(kPopupCaptionSysMenu, "Named", {kOkButton});
    FakeModule module(ResFile({
        {standin::ResId::Ordinal(standin::RES_TYPE_DIALOG), standin::ResId::Name("OPTIONS"), tmpl},
        {standin::ResId::Ordinal(standin::RES_TYPE_DIALOG), standin::ResId::Ordinal(104), tmpl},
    }));
    // One script serves several dialogs in turn: each of the three that open takes one Enter.
    standin::ScriptDialogs({UserAction::PressEnter(), UserAction::PressEnter(), UserAction::PressEnter()});
    EXPECT_EQ(DialogBoxParamA(module.handle(), "options", nullptr, TestProc, 0), 10);
    EXPECT_EQ(DialogBoxParamA(module.handle(), "#104", nullptr, TestProc, 0), 10);
    // The run keeps the name as the caller wrote it and not the ordinal it stands for.
    EXPECT_EQ(Last().templateName, "#104");
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(104), nullptr, TestProc, 0), 10);
    EXPECT_EQ(DialogBoxParamA(module.handle(), "#105", nullptr, TestProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(5), nullptr, TestProc, 0), -1);
}

TEST_F(StandIn, ClassesByNameAreThePredefinedOnesInAnyCase)
{
    // The items are built with predefined classes first and then have their class replaced by a
    // name, so the style and text stay those of the ordinary case.
    std::vector<ItemSpec> items = {kOkButton};
    items[0].cls = standin::ResId::Name("BUTTON");
    items.push_back(Item(kChildVisible, 70, kStatic, "t"));
    items[1].cls = standin::ResId::Name("static");
    items.push_back(Item(kChildVisible, 71, kStatic, "t"));
    items[2].cls = standin::ResId::Name("MyOwnClass");
    ASSERT_EQ(Run(items, {UserAction::PressEnter()}), 10);
    EXPECT_EQ(Last().final.controls[0].kind, standin::ControlKind::DefPushButton);
    // A predefined class is reported in its usual spelling, whatever the template says. An unknown
    // class keeps its own spelling and does not stop the dialog from being made.
    EXPECT_EQ(Last().final.controls[0].className, "Button");
    EXPECT_EQ(Last().final.controls[1].kind, standin::ControlKind::Static);
    EXPECT_EQ(Last().final.controls[2].kind, standin::ControlKind::Other);
    EXPECT_EQ(Last().final.controls[2].className, "MyOwnClass");
}

TEST_F(StandIn, NoProcedureOrAnOwnerThatIsNoWindowCannotMakeADialog)
{
    FakeModule module(DialogRes(1, DialogTemplateBytes(kPopupCaptionSysMenu, "Test", {kOkButton})));
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), nullptr, nullptr, 0), -1);
    // Its address is a valid pointer that is not null and belongs to no window, so a check for
    // null alone would let it through.
    static char notAWindow;
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1),
                              reinterpret_cast<HWND>(&notAWindow), TestProc, 0),
              -1);
    // Failed attempts are listed as runs as well. Their message lists are empty, so no procedure
    // was called.
    EXPECT_EQ(standin::DialogRuns().size(), 2u);
    for (const DialogRun &r : standin::DialogRuns())
        EXPECT_TRUE(r.messages.empty());
}

TEST_F(StandIn, TheExtendedTemplateIsNotTheClassicOne)
{
    Bytes ex;
    // The extended layout starts with version 1 and the mark 0xFFFF, then help id, extended style
    // and style. Read as a classic template, the first four bytes would pass for a style of
    // 0xFFFF0001.
    ex.u16(1).u16(0xFFFF).u32(0).u32(0).u32(kPopupCaptionSysMenu).u16(0).u16(0).u16(0).u16(10).u16(10);
    ex.u16(0).u16(0).wstr("Ex");
    FakeModule module(DialogRes(1, ex.data()));
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), nullptr, TestProc, 0), -1);
}

TEST_F(StandIn, CallsOnHandlesThatAreNoOpenDialogAnswerFailure)
{
    // A real window, so the calls fail because it is no dialog and not because the handle is
    // unknown.
    const HWND main = standin::MainWindow();
    EXPECT_EQ(CheckDlgButton(main, 1, BST_CHECKED), FALSE);
    EXPECT_EQ(CheckRadioButton(main, 1, 2, 1), FALSE);
    // 0 is also the answer for an unchecked button, so a caller cannot tell the two apart.
    EXPECT_EQ(IsDlgButtonChecked(main, 1), 0u);
    EXPECT_EQ(EndDialog(main, 1), FALSE);
    EXPECT_EQ(EndDialog(nullptr, 1), FALSE);
    EXPECT_EQ(CenterWindow(nullptr, main), FALSE);
    static char notAWindow;
    EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(&notAWindow)), nullptr);
    EXPECT_EQ(standin::FocusWindow(), nullptr);
}

TEST_F(StandIn, CenterWindowCentresOneHostWindowOverAnother)
{
    const HWND a = standin::CreateHostWindow({0, 0, 100, 50}, "a");
    const HWND b = standin::CreateHostWindow({200, 300, 601, 700}, "b");
    EXPECT_EQ(CenterWindow(a, b), TRUE);
    // b is 401 wide and 400 high. Left is 200 + (401 - 100) / 2 = 350, with the half pixel
    // dropped, and top is 300 + (400 - 50) / 2 = 475. The size of a stays 100 by 50.
    EXPECT_EQ(standin::WindowRect(a), (standin::Rect{350, 475, 450, 525}));
}

TEST_F(StandIn, ActivateWindowDecidesWhatGetActiveWindowAnswers)
{
    EXPECT_EQ(GetActiveWindow(), standin::MainWindow());
    const HWND panel = standin::CreateHostWindow({0, 0, 10, 10}, "panel");
    standin::ActivateWindow(panel);
    EXPECT_EQ(GetActiveWindow(), panel);
    // Destroying the active window must not leave its handle as the answer: the main window
    // becomes active again.
    EXPECT_TRUE(standin::DestroyHostWindow(panel));
    EXPECT_EQ(GetActiveWindow(), standin::MainWindow());
    EXPECT_FALSE(standin::WindowExists(panel));
}

TEST_F(StandIn, AfterTheDialogItsOwnerIsActiveAndItsFocusIsBack)
{
    const HWND panel = standin::CreateHostWindow({0, 0, 10, 10}, "panel");
    standin::ActivateWindow(panel);
    // The focus is on the panel while the dialog's owner is the main window, so the two checks at
    // the end expect different windows.
    SetFocus(panel);
    FakeModule module(DialogRes(1, DialogTemplateBytes(kPopupCaptionSysMenu, "Test", {kOkButton})));
    // The answer 1 moves the focus into the dialog, so that there is something to give back when
    // it closes.
    onInit = [](HWND) { return INT_PTR(1); };
    standin::ScriptDialogs({UserAction::PressEnter()});
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), standin::MainWindow(), TestProc, 0),
              10);
    EXPECT_NE(Last().afterInit.focus, nullptr) << "the OK button had the focus";
    // The owner becomes active, not the panel that was active before the call.
    EXPECT_EQ(GetActiveWindow(), standin::MainWindow());
    EXPECT_EQ(standin::FocusWindow(), panel);
}

struct TextCase {
    const char *text;
    const char *plain;
    // In lower case whatever the text has, and 0 when no character is marked.
    char key;
};

TEST(StandInText, AccessKeyMarkers)
{
    const TextCase cases[] = {
        {"create &scene entries", "create scene entries", 's'},
        {"&OK", "OK", 'o'},
        {"Fish && &Chips", "Fish & Chips", 'c'},
        {"no key", "no key", 0},
        {"a && b", "a & b", 0},
        {"trailing &", "trailing ", 0},
    };
    // In "Fish && &Chips" the pair gives one plain "&" and marks nothing, and the single one is
    // removed and marks the C, so the key is 'c'. A lone "&" at the end is removed and has nothing
    // to mark.
    for (const TextCase &c : cases) {
        EXPECT_EQ(standin::PlainText(c.text), c.plain) << c.text;
        EXPECT_EQ(standin::AccessKey(c.text), c.key) << c.text;
    }
}

} // namespace

#endif // !_WIN32
