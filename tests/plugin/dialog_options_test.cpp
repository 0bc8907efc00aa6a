// The options dialog as the user answers it: ShowOptionsDialog and
// OptionsDialogProc on dialog 104 from the compiled resources, run by the
// stand-in's dialog manager.

// Run by the Win32 dialog stand-in, which exists only off Windows;
// tests/windows drives the real dialog there.
#if !defined(_WIN32)
#include <optional>

#include <gtest/gtest.h>

#include "dialog_support.h"
#include "plugin/dialog.h"
#include "standin/model.h"

namespace {

using standin::DialogRun;
using standin::UserAction;

// These are the ids of the check box and the two radio buttons of dialog 104. The expected call
// and message texts further down spell the same numbers out as strings, so an id that changes here
// must change there too.
constexpr int kScene = 1034;
constexpr int kAdd = 1029;
constexpr int kNew = 1030;

class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::ResetUi();
        standin::NewSession();
        // The order is createSceneEntries, then newLibrary. An untouched OK stores {0, 1}, so even
        // the plainest confirmed dialog differs visibly from this start.
        ImportOptions = {0, 0};
        ModuleInstance = module.handle();
    }
    void TearDown() override
    {
        // This runs before the member module is destroyed, so the global never holds the handle of
        // a module that is gone.
        ModuleInstance = nullptr;
        standin::ResetUi();
    }

    // Needs at least one recorded run, because back() on an empty list is undefined. An attempt
    // that could not create the dialog is recorded as well, with result -1, so the failure tests
    // can use this too.
    const DialogRun &LastRun() const { return standin::DialogRuns().back(); }

    // GoogleTest builds the fixture before SetUp and destroys it after TearDown, so the handle
    // taken in SetUp stays valid for the whole test body.
    dlgtest::FakeModule module{dlgtest::CompiledRes()};
};

// One answered dialog: the options before it, what the user does, and the options expected
// afterwards. The actions must finish with one that ends the dialog, since the test expects the
// script to be used up.
struct AnswerCase {
    const char *name;
    ImportOptionsT before;
    std::vector<UserAction> actions;
    int shown;           // what ShowOptionsDialog answers
    ImportOptionsT after;
};

// GoogleTest prints a parameter through this operator when a test fails; without it the output
// would be a dump of the struct's bytes.
std::ostream &operator<<(std::ostream &os, const AnswerCase &c) { return os << c.name; }

class OptionsDialogAnswer : public OptionsDialog,
                            public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(OptionsDialogAnswer, SetsTheOptionsOnlyOnOk)
{
    const AnswerCase &c = GetParam();
    ImportOptions = c.before;
    // Taken as a copy before the dialog runs. The cancel branch compares against it and not
    // against c.before, because c.before is written straight into the module's variable and no
    // dialog ever confirmed it.
    const standin::ConfirmedOptions confirmedBefore = standin::LastConfirmedOptions();
    auto script = standin::ScriptDialogs(c.actions);

    EXPECT_EQ(ShowOptionsDialog(), c.shown);

    EXPECT_EQ(ImportOptions.createSceneEntries, c.after.createSceneEntries);
    EXPECT_EQ(ImportOptions.newLibrary, c.after.newLibrary);
    // An action left over means that an earlier one closed the dialog, so the later ones never
    // took part in the result.
    EXPECT_EQ(script->Remaining(), 0u) << "the dialog ended before the script did";
    ASSERT_EQ(standin::DialogRuns().size(), 1u);
    const DialogRun &run = LastRun();
    EXPECT_EQ(run.result, c.shown);
    EXPECT_FALSE(run.responderRanOut);
    // What the host saw confirmed follows the module's options on OK only.
    const standin::ConfirmedOptions confirmed = standin::LastConfirmedOptions();
    // The host's view must match the new options after OK. After Cancel it must equal the earlier
    // copy, even where the module's own options held something else.
    if (c.shown == 1) {
        EXPECT_EQ(confirmed.createSceneEntries, c.after.createSceneEntries);
        EXPECT_EQ(confirmed.newLibrary, c.after.newLibrary);
    } else {
        EXPECT_EQ(confirmed.createSceneEntries, confirmedBefore.createSceneEntries);
        EXPECT_EQ(confirmed.newLibrary, confirmedBefore.newLibrary);
    }
}

// IDOK is 1 and IDCANCEL is 2, which is why the message exchanges below show these clicks as
// command 1/0 and command 2/0.
const UserAction kOk = UserAction::ClickOn(IDOK);
const UserAction kCancel = UserAction::ClickOn(IDCANCEL);

// The options before the dialog never show in it, because opening resets the controls.
// CheckBoxClickedTwice starts from {1, 0}: the box opens unchecked, one click checks it, the next
// clears it, and New library is still selected, so OK stores {0, 1}. The cancel, Escape and close
// box cases change controls first, to show that clicks alone do not reach ImportOptions.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsDialogAnswer,
    ::testing::Values(
        AnswerCase{"OkUntouched", {0, 0}, {kOk}, 1, {0, 1}},
        AnswerCase{"EnterUntouched", {0, 0}, {UserAction::PressEnter()}, 1, {0, 1}},
        AnswerCase{"AddToLibrarySelected", {0, 1}, {UserAction::ClickOn(kAdd), kOk}, 1, {0, 0}},
        AnswerCase{"SceneEntriesChecked", {0, 0}, {UserAction::ClickOn(kScene), kOk}, 1, {1, 1}},
        AnswerCase{"BothByAccessKeys",
                   {0, 0},
                   {UserAction::Key('s'), UserAction::Key('L'), UserAction::PressEnter()},
                   1,
                   {1, 0}},
        AnswerCase{"CheckBoxClickedTwice",
                   {1, 0},
                   {UserAction::ClickOn(kScene), UserAction::ClickOn(kScene), kOk},
                   1,
                   {0, 1}},
        AnswerCase{"AddThenNewLibrary",
                   {0, 0},
                   {UserAction::ClickOn(kAdd), UserAction::Key('n'), kOk},
                   1,
                   {0, 1}},
        AnswerCase{"ClicksOnTextsAndFramesChangeNothing",
                   {0, 0},
                   {UserAction::ClickOn(-1), UserAction::Key('x'), kOk},
                   1,
                   {0, 1}},
        AnswerCase{"CancelAfterChanges",
                   {0, 1},
                   {UserAction::ClickOn(kScene), UserAction::ClickOn(kAdd), kCancel},
                   0,
                   {0, 1}},
        AnswerCase{"CancelKeepsTheLoadValues", {0, 0}, {UserAction::ClickOn(kScene), kCancel}, 0, {0, 0}},
        AnswerCase{"EscapeAfterChanges",
                   {1, 0},
                   {UserAction::ClickOn(kNew), UserAction::PressEscape()},
                   0,
                   {1, 0}},
        AnswerCase{"CloseBoxAfterChanges",
                   {1, 1},
                   {UserAction::ClickOn(kAdd), UserAction::PressCloseBox()},
                   0,
                   {1, 1}}),
    [](const ::testing::TestParamInfo<AnswerCase> &p) { return std::string(p.param.name); });

// Checks the opening from three sides: the message the procedure received, the calls it made while
// handling it, and the state of the controls right afterwards.
TEST_F(OptionsDialog, OpeningUnchecksTheBoxSelectsNewLibraryCentresAndTakesTheFocus)
{
    standin::ScriptDialogs({kOk});
    ASSERT_EQ(ShowOptionsDialog(), 1);
    const DialogRun &run = LastRun();
    // Asserted, not just expected, because the next lines index the first message.
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages[0].msg, static_cast<UINT>(WM_INITDIALOG));
    EXPECT_EQ(run.messages[0].lParam, 0) << "the creation parameter";
    EXPECT_EQ(run.messages[0].answer, 0) << "FALSE: the procedure set the focus itself";

    // The calls made while handling WM_INITDIALOG, in order.
    std::vector<std::pair<std::string, std::string>> init;
    // A call's message field is an index into run.messages, so 0 picks the calls made during
    // WM_INITDIALOG and drops the later reads done for OK.
    for (const standin::UiCall &c : run.calls)
        if (c.message == 0)
            init.emplace_back(c.op, c.args);
    const std::string dialog = standin::WindowName(run.afterInit.hwnd);
    // CheckRadioButton takes the first id of the group, the last id and the one to select: 1029 to
    // 1030 with 1030 chosen. The whole list is compared, so an extra call or a changed order fails
    // as well.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CheckDlgButton", "1034, 0"},
        {"CheckRadioButton", "1029, 1030, 1030"},
        {"CenterWindow", "dialog #104, main"},
        {"SetFocus", "dialog #104"},
    };
    EXPECT_EQ(init, expected);

    const standin::Dialog &d = run.afterInit;
    EXPECT_EQ(d.Find(kScene)->check, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(d.Find(kAdd)->check, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(d.Find(kNew)->check, static_cast<UINT>(BST_CHECKED));
    // The focus is on the dialog window itself and not on a control. That is why the procedure has
    // to answer FALSE: TRUE would let the dialog manager set the default focus.
    EXPECT_EQ(d.focus, d.hwnd);
    EXPECT_EQ(d.centredOver, standin::MainWindow());
}

// The last confirmed choices are not shown again. The first dialog stores {1, 0}; the second is
// confirmed untouched and overwrites that with {0, 1}.
TEST_F(OptionsDialog, ReopeningAfterOkStartsUncheckedWithNewLibrarySelected)
{
    // One script serves both dialogs: the first uses three actions up to its OK, the second takes
    // the remaining one.
    auto script = standin::ScriptDialogs({UserAction::ClickOn(kScene), UserAction::ClickOn(kAdd), kOk,
                                          kOk});
    ASSERT_EQ(ShowOptionsDialog(), 1);
    EXPECT_EQ(ImportOptions.createSceneEntries, 1);
    EXPECT_EQ(ImportOptions.newLibrary, 0);
    ASSERT_EQ(ShowOptionsDialog(), 1);
    ASSERT_EQ(standin::DialogRuns().size(), 2u);
    const standin::Dialog &second = standin::DialogRuns()[1].afterInit;
    EXPECT_EQ(second.Find(kScene)->check, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(second.Find(kAdd)->check, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(second.Find(kNew)->check, static_cast<UINT>(BST_CHECKED));
    // Confirming without a click is still a change: the reset controls are read and replace the 1
    // and 0 stored by the first dialog.
    EXPECT_EQ(ImportOptions.createSceneEntries, 0);
    EXPECT_EQ(ImportOptions.newLibrary, 1);
    EXPECT_EQ(script->Remaining(), 0u);
}

// Ties the stored options to the controls they are read from.
TEST_F(OptionsDialog, FinalStatesAreWhatOkRead)
{
    standin::ScriptDialogs({UserAction::ClickOn(kScene), UserAction::ClickOn(kAdd), kOk});
    ASSERT_EQ(ShowOptionsDialog(), 1);
    const DialogRun &run = LastRun();
    EXPECT_EQ(run.final.Find(kScene)->check, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(run.final.Find(kAdd)->check, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(run.final.Find(kNew)->check, static_cast<UINT>(BST_UNCHECKED));
    // Collects the reads as "arguments=result". Only the check box and the New library button are
    // read, so newLibrary becomes 0 because 1030 is unchecked; the state of 1029 is never asked
    // for.
    std::vector<std::string> reads;
    for (const standin::UiCall &c : run.calls)
        if (c.op == "IsDlgButtonChecked")
            reads.push_back(c.args + "=" + std::to_string(c.result));
    EXPECT_EQ(reads, (std::vector<std::string>{"1034=1", "1030=0"}));
}

// Every message after WM_INITDIALOG and the procedure's answer to it.
std::vector<std::string> Exchange(const DialogRun &run)
{
    std::vector<std::string> out;
    // Starts at 1 because message 0 is WM_INITDIALOG. A run without messages gives an empty list.
    for (size_t i = 1; i < run.messages.size(); ++i) {
        const standin::DialogMessage &m = run.messages[i];
        // For WM_COMMAND the low word of wParam is the control id and the high word the
        // notification code, so a plain click on the check box that is answered with 0 reads
        // "command 1034/0 -> 0". An unforeseen message is listed by its number, so it makes the
        // comparison fail instead of passing unnoticed.
        std::string s = m.msg == WM_COMMAND ? "command " + std::to_string(LOWORD(m.wParam)) + "/" +
                                                  std::to_string(HIWORD(m.wParam))
                        : m.msg == WM_CLOSE ? std::string("close")
                                            : "message " + std::to_string(m.msg);
        out.push_back(s + " -> " + std::to_string(m.answer));
    }
    return out;
}

// The exchange is the complete list of messages after the opening, in order; result is the value
// the dialog was ended with.
struct ExchangeCase {
    const char *name;
    std::vector<UserAction> actions;
    std::vector<std::string> exchange;
    INT_PTR result;
};

std::ostream &operator<<(std::ostream &os, const ExchangeCase &c) { return os << c.name; }

class OptionsDialogExchange : public OptionsDialog,
                              public ::testing::WithParamInterface<ExchangeCase> {};

// The answer matters to the dialog manager: nonzero means the procedure dealt with the message, 0
// leaves it to the default handling.
TEST_P(OptionsDialogExchange, ProcedureHearsCommandsAndAnswersOnlyOkAndCancel)
{
    standin::ScriptDialogs(GetParam().actions);
    ShowOptionsDialog();
    EXPECT_EQ(Exchange(LastRun()), GetParam().exchange);
    EXPECT_EQ(LastRun().result, GetParam().result);
}

// The close box case depends on that default handling. The procedure answers WM_CLOSE with 0, the
// dialog manager then sends the Cancel command, and only this ends the dialog. A nonzero answer to
// WM_CLOSE would leave the dialog open.
INSTANTIATE_TEST_SUITE_P(
    Keys, OptionsDialogExchange,
    ::testing::Values(
        ExchangeCase{"EnterIsTheDefaultButton", {UserAction::PressEnter()}, {"command 1/0 -> 1"}, 1},
        ExchangeCase{"EscapeIsCancel", {UserAction::PressEscape()}, {"command 2/0 -> 1"}, 0},
        ExchangeCase{"CloseBoxIsCloseThenCancel",
                     {UserAction::PressCloseBox()},
                     {"close -> 0", "command 2/0 -> 1"},
                     0},
        ExchangeCase{"ControlClicksAnswerZero",
                     {UserAction::ClickOn(kScene), UserAction::ClickOn(kAdd),
                      UserAction::ClickOn(kNew), UserAction::ClickOn(IDOK)},
                     {"command 1034/0 -> 0", "command 1029/0 -> 0", "command 1030/0 -> 0",
                      "command 1/0 -> 1"},
                     1},
        ExchangeCase{"EnterWithTheFocusOnTheCheckBoxIsStillOk",
                     // The click gives the check box the focus; it is no
                     // push button, so Enter goes to the default button.
                     {UserAction::ClickOn(kScene), UserAction::PressEnter()},
                     {"command 1034/0 -> 0", "command 1/0 -> 1"},
                     1}),
    [](const ::testing::TestParamInfo<ExchangeCase> &p) { return std::string(p.param.name); });

// Calls the procedure directly with a null window, which works only as long as these messages
// reach no code that uses the window.
TEST(OptionsDialogProcedure, AnswersZeroToEveryOtherMessageAndCommand)
{
    // None of these touches the dialog, so no dialog is needed.
    ImportOptions = {1, 0};
    // WM_KEYDOWN with 13 is the Enter key: the procedure does not treat it as OK, since turning
    // keys into commands is the dialog manager's work. The last entry is the check box id with
    // notification code 1 in the high word.
    const std::pair<UINT, WPARAM> messages[] = {
        {WM_CLOSE, 0},         {WM_KEYDOWN, 13},     {0x0002 /* WM_DESTROY */, 0},
        {WM_COMMAND, 1034},    {WM_COMMAND, 1029},   {WM_COMMAND, 1030},
        {WM_COMMAND, 3},       {WM_COMMAND, 0xFFFF}, {WM_COMMAND, (1u << 16) | 1034u},
    };
    for (const auto &m : messages)
        EXPECT_EQ(OptionsDialogProc(nullptr, m.first, m.second, 0), 0)
            << "message " << m.first << " wParam " << m.second;
    // The options were set to {1, 0}, the opposite of what an untouched OK stores, so a stray
    // write would show here.
    EXPECT_EQ(ImportOptions.createSceneEntries, 1);
    EXPECT_EQ(ImportOptions.newLibrary, 0);
}

// Here the options before the command are the same {1, 0} in each case, so after tells OK, which
// stores {0, 1}, from Cancel, which leaves them.
struct NotifiedCase {
    const char *name;
    WPARAM wParam; // the button's id, a notification code in the high word
    INT_PTR result;
    ImportOptionsT after;
};

std::ostream &operator<<(std::ostream &os, const NotifiedCase &c) { return os << c.name; }

class OptionsDialogNotified : public OptionsDialog,
                              public ::testing::WithParamInterface<NotifiedCase> {};

TEST_P(OptionsDialogNotified, OkAndCancelAreKnownByTheLowWordAlone)
{
    // The command goes straight to the procedure once dialog 104 has been
    // opened; nobody is asked for anything.
    static WPARAM command;
    // Static, like command, because the lambda must capture nothing to convert to the plain
    // function pointer a dialog procedure is. Statics keep their values between cases, so both are
    // set again below; -1 marks a command that was never sent.
    static INT_PTR answer;
    command = GetParam().wParam;
    answer = -1;
    // Wraps the real procedure. It handles WM_INITDIALOG first, so the controls have their opening
    // state before the command makes OK read them.
    auto proc = [](HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        const INT_PTR init = OptionsDialogProc(dlg, msg, wParam, lParam);
        // The command is sent while the dialog is still opening. EndDialog may be called there,
        // and the dialog then closes without waiting for input.
        if (msg == WM_INITDIALOG)
            answer = OptionsDialogProc(dlg, WM_COMMAND, command, 0);
        return init;
    };
    ImportOptions = {1, 0};
    // An empty script, so there is no user action that could end the dialog in place of the
    // command.
    standin::ScriptDialogs({});

    // Opens the dialog directly because ShowOptionsDialog would use the module's own procedure and
    // not the wrapper. The return value is what the procedure passed to EndDialog.
    EXPECT_EQ(DialogBoxParamA(ModuleInstance, MAKEINTRESOURCEA(104),
                              standin::MainWindow(), proc, 0),
              GetParam().result);
    EXPECT_EQ(answer, TRUE);
    EXPECT_TRUE(LastRun().actions.empty()) << "the command ended the dialog";
    EXPECT_EQ(ImportOptions.createSceneEntries, GetParam().after.createSceneEntries);
    EXPECT_EQ(ImportOptions.newLibrary, GetParam().after.newLibrary);
}

// OkDoubleClicked sends 0x50001: the low word is 1, so it counts as OK and stores {0, 1}.
// Comparing the whole wParam with IDOK would miss it. The cases with 0xFFFF in the high word show
// that no bit up there matters.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsDialogNotified,
    ::testing::Values(
        // From an accelerator the high word is 1.
        NotifiedCase{"OkFromAnAccelerator", (1u << 16) | IDOK, 1, {0, 1}},
        NotifiedCase{"OkDoubleClicked", (5u << 16) | IDOK, 1, {0, 1}},
        NotifiedCase{"OkWithEveryHighBitSet", (0xFFFFu << 16) | IDOK, 1, {0, 1}},
        NotifiedCase{"CancelFromAnAccelerator", (1u << 16) | IDCANCEL, 0, {1, 0}},
        NotifiedCase{"CancelWithEveryHighBitSet", (0xFFFFu << 16) | IDCANCEL, 0, {1, 0}}),
    [](const ::testing::TestParamInfo<NotifiedCase> &p) { return std::string(p.param.name); });

// Owner and centring are separate: the window active at the time owns the dialog, while the
// position is taken from the main window. Activating a second window makes the two differ.
TEST_F(OptionsDialog, CentredOverTheMainWindowWhenAnotherWindowWasActive)
{
    const HWND panel = standin::CreateHostWindow({700, 500, 1000, 740}, "material editor");
    standin::ActivateWindow(panel);

    // Looks at the windows while the dialog waits for its first input, because the owner is
    // enabled again and the dialog gone once ShowOptionsDialog returns. It then presses Enter, so
    // it is asked once.
    struct Watcher : standin::DialogResponder {
        std::optional<UserAction> Next(const standin::Dialog &d) override
        {
            ownerEnabled = standin::WindowEnabled(d.owner);
            mainEnabled = standin::WindowEnabled(standin::MainWindow());
            active = GetActiveWindow();
            dialog = d.hwnd;
            rect = standin::WindowRect(d.hwnd);
            return UserAction::PressEnter();
        }
        // Both flags start as the opposite of what is expected, so the test fails if Next is never
        // called.
        bool ownerEnabled = true, mainEnabled = false;
        HWND active = nullptr, dialog = nullptr;
        standin::Rect rect;
    };
    // Shared ownership lets the test read the recorded values after the dialog has closed.
    auto watcher = std::make_shared<Watcher>();
    standin::SetDialogResponder(watcher);

    ASSERT_EQ(ShowOptionsDialog(), 1);
    const DialogRun &run = LastRun();
    EXPECT_EQ(run.owner, panel);
    EXPECT_EQ(run.final.owner, panel);
    EXPECT_EQ(run.final.centredOver, standin::MainWindow());

    // 112 x 135 dialog units in pixels, centred over 0, 0 - 1024, 768.
    const standin::Rect main = standin::WindowRect(standin::MainWindow());
    const standin::Rect r = run.final.rect;
    // With base units of 6 by 13 pixels, 112 * 6 / 4 is 168 and 135 * 13 / 8 is 219, the fraction
    // dropped.
    EXPECT_EQ(r.Width(), 168);
    EXPECT_EQ(r.Height(), 219);
    // For a main window of 1024 by 768 this gives left (1024 - 168) / 2 = 428 and top (768 - 219)
    // / 2 = 274, rounded down from 274.5.
    EXPECT_EQ(r.left, main.left + (main.Width() - r.Width()) / 2);
    EXPECT_EQ(r.top, main.top + (main.Height() - r.Height()) / 2);
    EXPECT_EQ(watcher->rect, r);

    // Modal: the owner was disabled while the dialog was open, the main
    // window (not the owner) was not, and the dialog was the active window.
    EXPECT_TRUE(run.ownerDisabledWhileOpen);
    EXPECT_FALSE(watcher->ownerEnabled);
    EXPECT_TRUE(watcher->mainEnabled);
    EXPECT_EQ(watcher->active, watcher->dialog);
    // Afterwards the owner takes input again and is active again.
    EXPECT_TRUE(run.ownerEnabledAfter);
    EXPECT_TRUE(standin::WindowEnabled(panel));
    EXPECT_EQ(GetActiveWindow(), panel);
    EXPECT_FALSE(standin::WindowExists(watcher->dialog)) << "the dialog is gone";
}

// The counterpart of the test above: no other window is activated, so the main window is both
// owner and centring target, and it must take input again after a Cancel.
TEST_F(OptionsDialog, TheMainWindowIsTheOwnerWhenItIsActive)
{
    standin::ScriptDialogs({kCancel});
    ASSERT_EQ(ShowOptionsDialog(), 0);
    EXPECT_EQ(LastRun().owner, standin::MainWindow());
    EXPECT_TRUE(LastRun().ownerDisabledWhileOpen);
    EXPECT_TRUE(standin::WindowEnabled(standin::MainWindow()));
}

// A resource file in which dialog 104 is absent or damaged.
struct MissingCase {
    const char *name;
    std::vector<uint8_t> res; // empty: nothing registered for the handle
};

std::ostream &operator<<(std::ostream &os, const MissingCase &c) { return os << c.name; }

// Rebuilds the compiled resources without those of the dialog type. The handle is then known but
// the lookup of 104 fails, unlike the case where nothing is registered at all.
std::vector<uint8_t> CompiledWithout104()
{
    std::vector<dlgtest::ResEntry> entries;
    for (const standin::Resource &r : dlgtest::CompiledResources())
        if (!(r.type == standin::ResId::Ordinal(standin::RES_TYPE_DIALOG)))
            entries.push_back({r.type, r.name, r.data});
    return dlgtest::ResFile(entries);
}

// Shortens the dialog template to its first keep bytes and leaves other resources whole. keep must
// be below the template's real size, since resize would otherwise pad it with zeros.
std::vector<uint8_t> Compiled104Cut(size_t keep)
{
    std::vector<dlgtest::ResEntry> entries;
    for (const standin::Resource &r : dlgtest::CompiledResources()) {
        std::vector<uint8_t> data = r.data;
        if (r.type == standin::ResId::Ordinal(standin::RES_TYPE_DIALOG))
            data.resize(keep);
        entries.push_back({r.type, r.name, data});
    }
    return dlgtest::ResFile(entries);
}

class OptionsDialogMissing : public OptionsDialog,
                             public ::testing::WithParamInterface<MissingCase> {};

TEST_P(OptionsDialogMissing, ADialogThatCannotBeCreatedCountsAsCancel)
{
    // Filled only for cases that have resources. It lives to the end of the test body, so its
    // handle is valid while the dialog is being opened.
    std::optional<dlgtest::FakeModule> other;
    // The address of a static variable serves as a handle that is not null and belongs to no
    // registered module.
    static char unregistered;
    if (GetParam().res.empty()) {
        ModuleInstance = reinterpret_cast<HINSTANCE>(&unregistered);
    } else {
        other.emplace(GetParam().res);
        ModuleInstance = other->handle();
    }
    // An OK would turn this into {0, 1}, so unchanged values show that nothing was confirmed.
    ImportOptions = {1, 0};
    auto script = standin::ScriptDialogs({kOk});

    EXPECT_EQ(ShowOptionsDialog(), 0);

    const DialogRun &run = LastRun();
    // The run itself reports -1, while ShowOptionsDialog answers 0 as for Cancel, so its caller
    // needs no separate case for the failure.
    EXPECT_EQ(run.result, -1);
    EXPECT_FALSE(run.failure.empty());
    EXPECT_TRUE(run.messages.empty()) << "no procedure ran";
    // The OK is still waiting in the script: the dialog failed before any input was asked for.
    EXPECT_EQ(script->Remaining(), 1u) << "no user saw it";
    EXPECT_EQ(ImportOptions.createSceneEntries, 1);
    EXPECT_EQ(ImportOptions.newLibrary, 0);
    // A failed opening must not leave the owner disabled, or the host would stop taking input.
    EXPECT_TRUE(standin::WindowEnabled(standin::MainWindow()));
}

// A cut at 10 bytes ends inside the fixed header of the template, while 200 bytes leave the header
// whole and break off among the controls, so both stages of reading it are covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsDialogMissing,
    ::testing::Values(MissingCase{"NoResourcesForTheHandle", {}},
                      MissingCase{"NoDialog104", CompiledWithout104()},
                      MissingCase{"Dialog104CutInItsHeader", Compiled104Cut(10)},
                      MissingCase{"Dialog104CutInItsControls", Compiled104Cut(200)}),
    [](const ::testing::TestParamInfo<MissingCase> &p) { return std::string(p.param.name); });

// Null is tested apart from the unregistered address above because it is the value ModuleInstance
// has before anything sets it.
TEST_F(OptionsDialog, NullModuleHandleCountsAsCancel)
{
    ModuleInstance = nullptr;
    EXPECT_EQ(ShowOptionsDialog(), 0);
    EXPECT_EQ(LastRun().result, -1);
}

} // namespace

#endif // !_WIN32
