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

// The procedure of the hand-made dialogs: OK and Cancel end them; whatever
// the test wants done in WM_INITDIALOG is done there.
std::function<INT_PTR(HWND)> onInit;

INT_PTR CALLBACK TestProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG)
        return onInit ? onInit(dlg) : 0;
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wParam) == IDOK ? 10 : 20);
        return 1;
    }
    return 0;
}

class StandIn : public ::testing::Test {
protected:
    void SetUp() override { standin::ResetUi(); }
    void TearDown() override
    {
        onInit = nullptr;
        standin::ResetUi();
    }

    // Runs a dialog made of these items with these actions.
    INT_PTR Run(const std::vector<ItemSpec> &items, std::vector<UserAction> actions,
                uint32_t style = kPopupCaptionSysMenu)
    {
        FakeModule module(DialogRes(1, DialogTemplateBytes(style, "Test", items)));
        standin::ScriptDialogs(std::move(actions));
        return DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), standin::MainWindow(), TestProc,
                               0);
    }

    const DialogRun &Last() const { return standin::DialogRuns().back(); }
    UINT State(int id) const { return Last().final.Find(id)->check; }

    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const standin::DialogMessage &m : Last().messages)
            if (m.msg == WM_COMMAND)
                out.push_back(std::to_string(LOWORD(m.wParam)));
        return out;
    }
};

const ItemSpec kOkButton = Item(kChildVisible | kTabStop | kDefPush, IDOK, kButton, "OK");

TEST_F(StandIn, AutomaticRadioButtonsSelectWithinTheirGroupOnly)
{
    onInit = [](HWND dlg) {
        CheckDlgButton(dlg, 11, BST_CHECKED);
        CheckDlgButton(dlg, 13, BST_CHECKED);
        return INT_PTR(0);
    };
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
    uint32_t style;
    int clicks;
    UINT state;
    size_t commands; // BN_CLICKED commands the procedure heard from the control
};

std::ostream &operator<<(std::ostream &os, const ClickCase &c) { return os << c.name; }

class StandInClick : public StandIn, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(StandInClick, ButtonsChangeTheirOwnStateOnlyWhenAutomatic)
{
    const ClickCase &c = GetParam();
    std::vector<UserAction> actions(static_cast<size_t>(c.clicks), UserAction::ClickOn(30));
    actions.push_back(UserAction::PressEnter());
    ASSERT_EQ(Run({Item(kChildVisible | c.style, 30, kButton, "x"), kOkButton}, actions), 10);
    EXPECT_EQ(State(30), c.state);
    size_t heard = 0;
    for (const std::string &id : Commands())
        heard += id == "30";
    EXPECT_EQ(heard, c.commands);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandInClick,
    ::testing::Values(ClickCase{"AutoCheckOnce", kAutoCheck, 1, 1, 1},
                      ClickCase{"AutoCheckTwice", kAutoCheck, 2, 0, 2},
                      ClickCase{"CheckBoxLeftToTheProcedure", kCheck, 1, 0, 1},
                      ClickCase{"ThreeStateCyclesToIndeterminate", kAuto3State, 2, 2, 2},
                      ClickCase{"ThreeStateBackToUnchecked", kAuto3State, 3, 0, 3},
                      ClickCase{"AutoRadioStaysSelected", kAutoRadio, 2, 1, 2},
                      ClickCase{"DisabledControlIgnoresClicks", kAutoCheck | kDisabled, 2, 0, 0},
                      ClickCase{"GroupBoxHearsNothing", kGroupBox, 1, 0, 0}),
    [](const ::testing::TestParamInfo<ClickCase> &p) { return std::string(p.param.name); });

TEST_F(StandIn, EnterGoesToTheFocusedPushButtonElseTheDefaultElseIdOk)
{
    // No default button: Enter is command IDOK.
    ASSERT_EQ(Run({Item(kChildVisible | kPush, IDOK, kButton, "OK")}, {UserAction::PressEnter()}), 10);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"1"}));

    // A focused push button takes Enter.
    onInit = [](HWND dlg) {
        SetFocus(standin::OpenDialog(dlg)->Find(IDCANCEL)->hwnd);
        return INT_PTR(0);
    };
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
    ASSERT_EQ(Run(items, {UserAction::PressEnter()}), 10);
    EXPECT_EQ(Last().afterInit.focus, Last().afterInit.Find(41)->hwnd);
    EXPECT_EQ(Last().messages[0].wParam, reinterpret_cast<WPARAM>(Last().afterInit.Find(41)->hwnd));
}

TEST_F(StandIn, ALabelsAccessKeyMovesTheFocusOnWithoutClicking)
{
    const std::vector<ItemSpec> items = {
        Item(kChildVisible, 0xFFFF, kStatic, "&Name"),
        Item(kChildVisible | kAutoCheck, 50, kButton, "box"),
        kOkButton,
    };
    ASSERT_EQ(Run(items, {UserAction::Key('n'), UserAction::PressEnter()}), 10);
    EXPECT_EQ(Last().final.focus, Last().final.Find(50)->hwnd);
    EXPECT_EQ(State(50), 0u);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"1"}));
}

TEST_F(StandIn, EndDialogDuringInitEndsItBeforeAnyoneIsAsked)
{
    onInit = [](HWND dlg) {
        EndDialog(dlg, 33);
        return INT_PTR(0);
    };
    auto script = standin::ScriptDialogs({UserAction::PressEnter()});
    FakeModule module(DialogRes(1, DialogTemplateBytes(kPopupCaptionSysMenu, "Test", {kOkButton})));
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), nullptr, TestProc, 0), 33);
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
    EXPECT_TRUE(standin::WindowEnabled(standin::MainWindow()));
}

TEST_F(StandIn, WithoutAResponderEnterIsPressedOnce)
{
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
    standin::ScriptDialogs({UserAction::PressEnter(), UserAction::PressEnter(), UserAction::PressEnter()});
    EXPECT_EQ(DialogBoxParamA(module.handle(), "options", nullptr, TestProc, 0), 10);
    EXPECT_EQ(DialogBoxParamA(module.handle(), "#104", nullptr, TestProc, 0), 10);
    EXPECT_EQ(Last().templateName, "#104");
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(104), nullptr, TestProc, 0), 10);
    EXPECT_EQ(DialogBoxParamA(module.handle(), "#105", nullptr, TestProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(5), nullptr, TestProc, 0), -1);
}

TEST_F(StandIn, ClassesByNameAreThePredefinedOnesInAnyCase)
{
    std::vector<ItemSpec> items = {kOkButton};
    items[0].cls = standin::ResId::Name("BUTTON");
    items.push_back(Item(kChildVisible, 70, kStatic, "t"));
    items[1].cls = standin::ResId::Name("static");
    items.push_back(Item(kChildVisible, 71, kStatic, "t"));
    items[2].cls = standin::ResId::Name("MyOwnClass");
    ASSERT_EQ(Run(items, {UserAction::PressEnter()}), 10);
    EXPECT_EQ(Last().final.controls[0].kind, standin::ControlKind::DefPushButton);
    EXPECT_EQ(Last().final.controls[0].className, "Button");
    EXPECT_EQ(Last().final.controls[1].kind, standin::ControlKind::Static);
    EXPECT_EQ(Last().final.controls[2].kind, standin::ControlKind::Other);
    EXPECT_EQ(Last().final.controls[2].className, "MyOwnClass");
}

TEST_F(StandIn, NoProcedureOrAnOwnerThatIsNoWindowCannotMakeADialog)
{
    FakeModule module(DialogRes(1, DialogTemplateBytes(kPopupCaptionSysMenu, "Test", {kOkButton})));
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), nullptr, nullptr, 0), -1);
    static char notAWindow;
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1),
                              reinterpret_cast<HWND>(&notAWindow), TestProc, 0),
              -1);
    EXPECT_EQ(standin::DialogRuns().size(), 2u);
    for (const DialogRun &r : standin::DialogRuns())
        EXPECT_TRUE(r.messages.empty());
}

TEST_F(StandIn, TheExtendedTemplateIsNotTheClassicOne)
{
    Bytes ex;
    ex.u16(1).u16(0xFFFF).u32(0).u32(0).u32(kPopupCaptionSysMenu).u16(0).u16(0).u16(0).u16(10).u16(10);
    ex.u16(0).u16(0).wstr("Ex");
    FakeModule module(DialogRes(1, ex.data()));
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), nullptr, TestProc, 0), -1);
}

TEST_F(StandIn, CallsOnHandlesThatAreNoOpenDialogAnswerFailure)
{
    const HWND main = standin::MainWindow();
    EXPECT_EQ(CheckDlgButton(main, 1, BST_CHECKED), FALSE);
    EXPECT_EQ(CheckRadioButton(main, 1, 2, 1), FALSE);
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
    EXPECT_EQ(standin::WindowRect(a), (standin::Rect{350, 475, 450, 525}));
}

TEST_F(StandIn, ActivateWindowDecidesWhatGetActiveWindowAnswers)
{
    EXPECT_EQ(GetActiveWindow(), standin::MainWindow());
    const HWND panel = standin::CreateHostWindow({0, 0, 10, 10}, "panel");
    standin::ActivateWindow(panel);
    EXPECT_EQ(GetActiveWindow(), panel);
    EXPECT_TRUE(standin::DestroyHostWindow(panel));
    EXPECT_EQ(GetActiveWindow(), standin::MainWindow());
    EXPECT_FALSE(standin::WindowExists(panel));
}

TEST_F(StandIn, AfterTheDialogItsOwnerIsActiveAndItsFocusIsBack)
{
    const HWND panel = standin::CreateHostWindow({0, 0, 10, 10}, "panel");
    standin::ActivateWindow(panel);
    SetFocus(panel);
    FakeModule module(DialogRes(1, DialogTemplateBytes(kPopupCaptionSysMenu, "Test", {kOkButton})));
    onInit = [](HWND) { return INT_PTR(1); };
    standin::ScriptDialogs({UserAction::PressEnter()});
    EXPECT_EQ(DialogBoxParamA(module.handle(), MAKEINTRESOURCEA(1), standin::MainWindow(), TestProc, 0),
              10);
    EXPECT_NE(Last().afterInit.focus, nullptr) << "the OK button had the focus";
    EXPECT_EQ(GetActiveWindow(), standin::MainWindow());
    EXPECT_EQ(standin::FocusWindow(), panel);
}

struct TextCase {
    const char *text;
    const char *plain;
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
    for (const TextCase &c : cases) {
        EXPECT_EQ(standin::PlainText(c.text), c.plain) << c.text;
        EXPECT_EQ(standin::AccessKey(c.text), c.key) << c.text;
    }
}

} // namespace

#endif // !_WIN32
