// The host's windows and, off Windows, the Win32 dialog stand-in: dialogs
// are built from a module's compiled dialog template and run modally, with a
// responder in the user's place. Everything a dialog does is recorded in a
// DialogRun.
#include "standin/ui.h"

#include "iface.h"

#if defined(_WIN32)

#include <cstring>

namespace standin {
// A console host has no main window of its own; dialogs are centred on the
// screen.
HWND MainWindow() { return GetDesktopWindow(); }

namespace {

// What the last OK that closed a dialog was given. An OK that leaves its dialog open, or a cancel,
// changes nothing here.
ConfirmedOptions confirmed;

// Carries one OK command from the hook that runs before the window procedure to the hook that runs
// after it. It is kept for each thread, as the hooks are set for one thread.
struct Watch {
    HHOOK before = nullptr, after = nullptr;
    HWND okDialog = nullptr;    // the dialog handling command 1 now
    ConfirmedOptions atOk;      // its controls' states when the command came
};
thread_local Watch watch;

// "#32770" is the class Windows gives its standard dialogs. The 16 bytes hold that name easily; a
// longer class name is cut off and so compares unequal.
bool IsDialog(HWND w)
{
    char cls[16] = {};
    return GetClassNameA(w, cls, sizeof cls) && std::strcmp(cls, "#32770") == 0;
}

// Runs before the window procedure sees a sent message. The controls are read here because the
// procedure may end the dialog while it handles the command; whether it did is known only in
// AfterMessage, so the states wait in `watch` until then.
LRESULT CALLBACK BeforeMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const auto *m = reinterpret_cast<const CWPSTRUCT *>(lParam);
    // The low word of a command's wParam is the control id. A dialog that is already hidden is
    // passed over, since AfterMessage takes "hidden now" to mean that this command ended it.
    if (code == HC_ACTION && m->message == WM_COMMAND && LOWORD(m->wParam) == IDOK &&
        IsDialog(m->hwnd) && IsWindowVisible(m->hwnd)) {
        watch.okDialog = m->hwnd;
        watch.atOk.createSceneEntries = static_cast<int>(IsDlgButtonChecked(m->hwnd, 1034));
        watch.atOk.newLibrary = static_cast<int>(IsDlgButtonChecked(m->hwnd, 1030));
    }
    // Handed on whatever happened above, so that other hooks of the thread still get the message.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs once the window procedure has returned, and turns the states BeforeMessage took into the
// confirmed ones if the command closed the dialog.
LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const auto *m = reinterpret_cast<const CWPRETSTRUCT *>(lParam);
    if (code == HC_ACTION && m->message == WM_COMMAND && m->hwnd == watch.okDialog &&
        LOWORD(m->wParam) == IDOK) {
        // EndDialog hides the dialog at once: the command ended it.
        if (!IsWindowVisible(m->hwnd))
            confirmed = watch.atOk;
        // Cleared whether or not the dialog closed: the next OK takes fresh states, and a later
        // message cannot match a handle left over from this one.
        watch.okDialog = nullptr;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

// Must be called on the thread that will run the dialogs, since both hooks are set for the calling
// thread alone. A second call on that thread does nothing, so each hook is set just once.
void WatchDialogs()
{
    if (watch.before)
        return;
    const DWORD thread = GetCurrentThreadId();
    // No module handle is needed, as the hook procedures lie in this process and the thread is one
    // of its own.
    watch.before = SetWindowsHookExA(WH_CALLWNDPROC, BeforeMessage, nullptr, thread);
    watch.after = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterMessage, nullptr, thread);
}

ConfirmedOptions LastConfirmedOptions() { return confirmed; }

} // namespace standin

// Works in screen coordinates, which is what GetWindowRect gives. Half of the spare room goes on
// each side: a child 300 wide over a parent from 0 to 1024 gets x = (1024 - 300) / 2 = 362. A
// child larger than its parent sticks out on both sides.
BOOL CenterWindow(HWND child, HWND parent)
{
    RECT c, p;
    if (!GetWindowRect(child, &c) || !GetWindowRect(parent, &p))
        return FALSE;
    const int w = c.right - c.left, h = c.bottom - c.top;
    const int x = p.left + ((p.right - p.left) - w) / 2;
    const int y = p.top + ((p.bottom - p.top) - h) / 2;
    // The flags make the call ignore the null insert-after window and the zero size, so only the
    // position changes.
    return SetWindowPos(child, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

#else

#include <cctype>
#include <clocale>
#include <map>
#include <utility>

#include "standin/resources.h"
#include "text.h"

namespace standin {

namespace {

// Window styles the dialog manager looks at.
constexpr uint32_t STYLE_DISABLED = 0x08000000u;
constexpr uint32_t STYLE_VISIBLE = 0x10000000u;
// Two bits, so a test must compare against the whole mask: one of them alone is just a border or a
// dialog frame.
constexpr uint32_t STYLE_CAPTION = 0x00C00000u;
constexpr uint32_t STYLE_SYSMENU = 0x00080000u;
constexpr uint32_t STYLE_GROUP = 0x00020000u;
constexpr uint32_t STYLE_TABSTOP = 0x00010000u;
constexpr uint32_t SS_NOTIFY_STYLE = 0x0100u;
// The low four bits of a button's style are a number that picks its kind, not separate flags;
// KindOf switches on it.
constexpr uint32_t BS_TYPEMASK = 0x000Fu;
constexpr WORD BN_CLICKED_CODE = 0;
constexpr WORD STN_CLICKED_CODE = 0;

// The placement options of the importer's dialog: check box "create scene
// entries" and radio button "create new library".
constexpr int CONFIRMED_SCENE_ENTRIES_ID = 1034;
constexpr int CONFIRMED_NEW_LIBRARY_ID = 1030;

const Rect MAIN_WINDOW_RECT{0, 0, 1024, 768};

// The kind also decides lifetime: DestroyHostWindow and ResetUi remove only Host windows, while
// dialogs and controls go when DialogBoxParamA returns.
enum class WindowKind { Main, Host, Dialog, Control };

// What stands behind a window handle. A control's rect is relative to its dialog; the other kinds
// share the coordinates of the main window's rect.
struct Window {
    WindowKind kind = WindowKind::Host;
    Rect rect;
    bool enabled = true;
    std::string title;
    HWND dialog = nullptr; // dialogs and controls: the dialog they belong to
    int controlId = 0;
};

// A dialog while DialogBoxParamA runs it.
struct OpenDialogState {
    Dialog state;
    DLGPROC proc = nullptr;
    size_t run = 0; // index in runs
    // Set by EndDialog and polled by DialogBoxParamA, so the procedure still finishes the message
    // in which it ended the dialog.
    bool ended = false;
    INT_PTR code = 0;
    // Index of the message during which EndDialog was called. DialogBoxParamA compares it with the
    // indices in `reads` to find what was read while the dialog was being confirmed.
    size_t endMessage = 0;
    size_t currentMessage = 0;
    // IsDlgButtonChecked reads: message index, control id, state.
    std::vector<std::pair<size_t, std::pair<int, UINT>>> reads;
};

struct Ui {
    std::map<uintptr_t, Window> windows;
    // Only ever counts up, even across ResetUi, so a handle of a destroyed window never comes to
    // mean a newer one.
    uintptr_t nextHandle = 0x10000;
    HWND main = nullptr;
    HWND active = nullptr;
    HWND focus = nullptr;
    // Held by pointer so that an OpenDialogState stays where it is while nested dialogs come and
    // go; DialogBoxParamA keeps a reference to its own across every call to the procedure.
    std::map<HWND, std::unique_ptr<OpenDialogState>> open;
    // A nested dialog appends here and may move the elements, so a run is reached by index again
    // after each call to a dialog procedure.
    std::vector<DialogRun> runs;
    std::shared_ptr<DialogResponder> responder;
    ConfirmedOptions confirmed;

    Ui()
    {
        main = NewWindow(WindowKind::Main, MAIN_WINDOW_RECT, "main");
        active = main;
    }

    // Handles are plain numbers four apart: 0x10000 for the main window, then 0x10004 and so on.
    // None is null, so Find gives nullptr for a null handle.
    HWND NewWindow(WindowKind kind, const Rect &rect, const std::string &title)
    {
        const uintptr_t h = nextHandle;
        nextHandle += 4;
        Window w;
        w.kind = kind;
        w.rect = rect;
        w.title = title;
        windows[h] = w;
        return reinterpret_cast<HWND>(h);
    }

    Window *Find(HWND wnd)
    {
        auto it = windows.find(reinterpret_cast<uintptr_t>(wnd));
        return it == windows.end() ? nullptr : &it->second;
    }

    // Knows only the handle of the dialog itself; for one of its controls use DialogOf.
    OpenDialogState *Dlg(HWND wnd)
    {
        auto it = open.find(wnd);
        return it == open.end() ? nullptr : it->second.get();
    }
};

// Made at the first call, so it is ready even for a caller that runs during static initialisation.
Ui &TheUi()
{
    static Ui ui;
    return ui;
}

// a * b / c, rounded to nearest with halves away from zero: 7 * 6 / 4 is 10.5 and gives 11, and -7
// * 6 / 4 gives -11. The product is taken in 64 bits so that it cannot overflow. c must be above
// zero.
int MulDiv(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

bool IsButtonWithState(ControlKind k)
{
    return k == ControlKind::CheckBox || k == ControlKind::AutoCheckBox ||
           k == ControlKind::ThreeState || k == ControlKind::AutoThreeState ||
           k == ControlKind::RadioButton || k == ControlKind::AutoRadioButton;
}

bool IsRadio(ControlKind k)
{
    return k == ControlKind::RadioButton || k == ControlKind::AutoRadioButton;
}

bool IsPushButton(ControlKind k)
{
    return k == ControlKind::PushButton || k == ControlKind::DefPushButton;
}

// An exact comparison is enough, because ClassName has already brought every spelling and the atom
// to "Button".
bool IsButtonClass(const std::string &cls) { return cls == "Button"; }

// The class of a template item: the predefined classes by atom or by name.
std::string ClassName(const ResId &cls)
{
    static const std::pair<uint16_t, const char *> predefined[] = {
        {0x80, "Button"}, {0x81, "Edit"},      {0x82, "Static"},
        {0x83, "ListBox"}, {0x84, "ScrollBar"}, {0x85, "ComboBox"},
    };
    // Atom 0x80 and the name "BUTTON" both come out as "Button". A class not in the table keeps
    // its name, or becomes "#" and its number.
    for (const auto &p : predefined) {
        if (cls.isOrdinal ? cls.ordinal == p.first : text::SameNameNoCase(cls.name, p.second))
            return p.second;
    }
    return cls.isOrdinal ? "#" + std::to_string(cls.ordinal) : cls.name;
}

// Expects a name as ClassName writes it. A button style of 0x50010003, for instance, has type 3
// and is an automatic check box; types without a case count as Other.
ControlKind KindOf(const std::string &cls, uint32_t style)
{
    if (cls == "Static")
        return ControlKind::Static;
    if (!IsButtonClass(cls))
        return ControlKind::Other;
    switch (style & BS_TYPEMASK) {
    case 0x0: return ControlKind::PushButton;
    case 0x1: return ControlKind::DefPushButton;
    case 0x2: return ControlKind::CheckBox;
    case 0x3: return ControlKind::AutoCheckBox;
    case 0x4: return ControlKind::RadioButton;
    case 0x5: return ControlKind::ThreeState;
    case 0x6: return ControlKind::AutoThreeState;
    case 0x7: return ControlKind::GroupBox;
    case 0x9: return ControlKind::AutoRadioButton;
    default: return ControlKind::Other;
    }
}

// A template's rectangle in dialog units, in pixels from `origin`.
Rect PixelsOf(const Rect &origin, int x, int y, int cx, int cy)
{
    Rect r;
    // A dialog unit is a quarter of the base unit across and an eighth of it down.
    r.left = origin.left + MulDiv(x, DIALOG_BASE_UNIT_X, 4);
    r.top = origin.top + MulDiv(y, DIALOG_BASE_UNIT_Y, 8);
    // The size is converted by itself, not as the difference of two converted edges, so equal
    // sizes in the template stay equal in pixels wherever the items lie.
    r.right = r.left + MulDiv(cx, DIALOG_BASE_UNIT_X, 4);
    r.bottom = r.top + MulDiv(cy, DIALOG_BASE_UNIT_Y, 8);
    return r;
}

// The dialog and its controls, made from the template. The dialog lies at
// the template's position relative to its owner, until it is moved.
void BuildDialog(Ui &ui, const DialogTemplate &t, HWND owner, Dialog &d)
{
    d.style = t.style;
    d.exStyle = t.exStyle;
    d.caption = t.title;
    d.fontFace = t.face;
    d.pointSize = t.pointSize;
    d.x = t.x;
    d.y = t.y;
    d.cx = t.cx;
    d.cy = t.cy;
    Rect origin;
    if (const Window *o = ui.Find(owner))
        origin = o->rect;
    d.rect = PixelsOf(origin, t.x, t.y, t.cx, t.cy);
    d.hwnd = ui.NewWindow(WindowKind::Dialog, d.rect, d.caption);
    // A dialog belongs to itself, so DialogOf works alike for a dialog's handle and a control's.
    ui.Find(d.hwnd)->dialog = d.hwnd;

    // A group is named by the index of its first item. With the group style on items 0 and 3 of
    // six, the groups are 0, 0, 0, 3, 3, 3; a click on an automatic radio button clears only those
    // with its own number.
    int group = 0;
    for (size_t i = 0; i < t.items.size(); ++i) {
        const DialogItemTemplate &item = t.items[i];
        Control c;
        c.id = item.id;
        c.className = ClassName(item.cls);
        c.kind = KindOf(c.className, item.style);
        // A title given as an ordinal names a resource, so there is no text to show or to take an
        // access key from.
        c.text = item.title.isOrdinal ? std::string() : item.title.name;
        c.accessKey = AccessKey(c.text);
        c.style = item.style;
        c.exStyle = item.exStyle;
        c.x = item.x;
        c.y = item.y;
        c.cx = item.cx;
        c.cy = item.cy;
        c.rect = PixelsOf(Rect(), item.x, item.y, item.cx, item.cy); // in the dialog
        // The first item opens a group even without the style, so every control has one.
        c.groupStart = i == 0 || (item.style & STYLE_GROUP) != 0;
        if (c.groupStart)
            group = static_cast<int>(i);
        c.group = group;
        c.tabStop = (item.style & STYLE_TABSTOP) != 0;
        c.visible = (item.style & STYLE_VISIBLE) != 0;
        c.enabled = (item.style & STYLE_DISABLED) == 0;
        c.hwnd = ui.NewWindow(WindowKind::Control, c.rect, c.text);
        Window *w = ui.Find(c.hwnd);
        w->dialog = d.hwnd;
        w->controlId = c.id;
        w->enabled = c.enabled;
        d.controls.push_back(c);
    }
}

// Ids are compared as 16 bits, so -1 finds a control whose id is 65535. Where several controls
// share an id, the first in template order is found.
Control *FindControl(Dialog &d, int id)
{
    for (Control &c : d.controls)
        if (c.id == (id & 0xFFFF))
            return &c;
    return nullptr;
}

void LogCall(Ui &ui, OpenDialogState *dlg, const std::string &op, const std::string &args,
             long long result)
{
    // Without an open dialog there is no run to record the call in.
    if (!dlg)
        return;
    UiCall call;
    // Ties the call to the message the procedure was handling when it made it.
    call.message = dlg->currentMessage;
    call.op = op;
    call.args = args;
    call.result = result;
    ui.runs[dlg->run].calls.push_back(call);
}

// The open dialog a window belongs to: the dialog itself or one of its
// controls.
OpenDialogState *DialogOf(Ui &ui, HWND wnd)
{
    // Gives nullptr for the main window, host windows, and null or destroyed handles.
    const Window *w = ui.Find(wnd);
    return w && w->dialog ? ui.Dlg(w->dialog) : nullptr;
}

// Sends a message to the procedure and records it with its answer.
INT_PTR Send(Ui &ui, OpenDialogState &dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DialogRun &run = ui.runs[dlg.run];
    const size_t index = run.messages.size();
    // Recorded before the procedure runs, so that the calls it makes can refer to this message by
    // its index; the answer is filled in afterwards.
    run.messages.push_back(DialogMessage{msg, wParam, lParam, 0});
    if (dlg.state.owner) {
        const Window *owner = ui.Find(dlg.state.owner);
        // Looked at on every message, so one moment with the owner enabled is enough to clear the
        // flag for the whole run.
        if (owner && owner->enabled)
            run.ownerDisabledWhileOpen = false;
    }
    // Put back after the call, so that a message sent while another is being handled does not take
    // over the rest of the outer one's calls.
    const size_t outer = dlg.currentMessage;
    dlg.currentMessage = index;
    const INT_PTR answer = dlg.proc(dlg.state.hwnd, msg, wParam, lParam);
    dlg.currentMessage = outer;
    // Indexed anew instead of going through `run`: the procedure may have opened another dialog,
    // which can move the elements of `runs`.
    ui.runs[dlg.run].messages[index].answer = answer;
    return answer;
}

// Id in the low word, notification code in the high word. The id is cut to 16 bits first, as the
// sign bits of a negative one would otherwise fill the code.
WPARAM CommandParam(int id, WORD code)
{
    return static_cast<WPARAM>(static_cast<WORD>(id)) | (static_cast<WPARAM>(code) << 16);
}

void Command(Ui &ui, OpenDialogState &dlg, int id, WORD code)
{
    const Control *c = FindControl(dlg.state, id);
    // lParam is 0 when no control has the id, as when Escape sends IDCANCEL to a dialog without a
    // cancel button.
    Send(ui, dlg, WM_COMMAND, CommandParam(id, code),
         c ? reinterpret_cast<LPARAM>(c->hwnd) : 0);
}

// Keeps ui.focus and the focus noted in each dialog's state in step. The old dialog is cleared
// before the new one is set; the other way round, a move within one dialog would wipe out the
// focus just given.
void SetFocusTo(Ui &ui, HWND wnd)
{
    if (ui.focus)
        if (OpenDialogState *before = DialogOf(ui, ui.focus))
            before->state.focus = nullptr;
    ui.focus = wnd;
    if (OpenDialogState *d = DialogOf(ui, wnd))
        d->state.focus = wnd;
}

// A click on a control: it takes the focus, an automatic button changes its
// own state, and the dialog hears of it as a command.
bool Click(Ui &ui, OpenDialogState &dlg, int id)
{
    Control *c = FindControl(dlg.state, id);
    if (!c || !c->visible || !c->enabled)
        return false;
    // A static control never takes the focus, and reports clicks only if it has the notify style.
    if (c->kind == ControlKind::Static) {
        if (!(c->style & SS_NOTIFY_STYLE))
            return false;
        Command(ui, dlg, c->id, STN_CLICKED_CODE);
        return true;
    }
    if (c->kind == ControlKind::GroupBox || !IsButtonClass(c->className))
        return false;
    SetFocusTo(ui, c->hwnd);
    switch (c->kind) {
    case ControlKind::AutoCheckBox:
        // Anything but checked becomes checked, and checked becomes unchecked.
        c->check = c->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
    case ControlKind::AutoThreeState:
        // Goes round unchecked (0), checked (1), indeterminate (2) and back to 0.
        c->check = (c->check + 1) % 3;
        break;
    case ControlKind::AutoRadioButton: {
        const int clicked = c->id;
        const int group = c->group;
        // Goes through the whole group, so the button that was on before goes off in the same
        // step.
        for (Control &other : dlg.state.controls)
            if (other.group == group && IsRadio(other.kind))
                other.check = other.id == clicked ? BST_CHECKED : BST_UNCHECKED;
        break;
    }
    // Push buttons, and buttons that are not automatic, keep their state; changing it is up to the
    // dialog procedure.
    default:
        break;
    }
    // Sent after the state has changed, so a procedure that asks IsDlgButtonChecked while handling
    // the click sees the new state.
    Command(ui, dlg, id, BN_CLICKED_CODE);
    return true;
}

// Carries out one user action on the open dialog and tells whether it had a target; the answer is
// kept as the `effect` of the action's record.
bool Apply(Ui &ui, OpenDialogState &dlg, const UserAction &a)
{
    switch (a.kind) {
    case UserAction::Kind::Click:
        return Click(ui, dlg, a.id);
    case UserAction::Kind::AccessKey: {
        const Control *c = dlg.state.FindAccessKey(a.key);
        if (!c)
            return false;
        // Click refuses whatever is not of the button class, so the access key of such a control
        // has no effect.
        if (c->kind != ControlKind::Static && c->kind != ControlKind::GroupBox)
            return Click(ui, dlg, c->id);
        // A label's access key moves the focus to the next control that can
        // take it.
        for (size_t i = static_cast<size_t>(c - dlg.state.controls.data()) + 1;
             i < dlg.state.controls.size(); ++i) {
            // Starts right after the label and does not wrap round to the top; if no control
            // follows that can take the focus, the key has no effect.
            const Control &next = dlg.state.controls[i];
            if (next.kind != ControlKind::Static && next.kind != ControlKind::GroupBox &&
                next.visible && next.enabled) {
                SetFocusTo(ui, next.hwnd);
                return true;
            }
        }
        return false;
    }
    case UserAction::Kind::Enter: {
        // The default button answers Enter unless a push button has the focus, in which case that
        // button does.
        int id = dlg.state.DefaultButtonId();
        for (const Control &c : dlg.state.controls)
            if (c.hwnd == dlg.state.focus && IsPushButton(c.kind))
                id = c.id;
        Command(ui, dlg, id, BN_CLICKED_CODE);
        return true;
    }
    case UserAction::Kind::Escape:
        Command(ui, dlg, IDCANCEL, BN_CLICKED_CODE);
        return true;
    case UserAction::Kind::CloseBox:
        if (!dlg.state.HasCloseBox())
            return false;
        // An answer of 0 means the procedure left WM_CLOSE to the default handling, which is to
        // send a cancel command. A procedure may also end the dialog and still answer 0; the test
        // of `ended` then keeps a second command from it.
        if (Send(ui, dlg, WM_CLOSE, 0, 0) == 0 && !dlg.ended)
            Command(ui, dlg, IDCANCEL, BN_CLICKED_CODE);
        return true;
    }
    return false;
}

// Answers when no responder is set. If Enter does not end the dialog, the next call yields no
// action, which leads DialogBoxParamA to the close box and then to giving up, so it cannot go on
// for ever.
class PressEnterOnce : public DialogResponder {
public:
    std::optional<UserAction> Next(const Dialog &) override
    {
        if (pressed_)
            return std::nullopt;
        pressed_ = true;
        return UserAction::PressEnter();
    }
    void Opened(const Dialog &) override { pressed_ = false; }

private:
    bool pressed_ = false;
};

// Takes the handles from `d`, so it must run before the dialog's entry in `open` is erased.
void DestroyDialogWindows(Ui &ui, const Dialog &d)
{
    for (const Control &c : d.controls)
        ui.windows.erase(reinterpret_cast<uintptr_t>(c.hwnd));
    ui.windows.erase(reinterpret_cast<uintptr_t>(d.hwnd));
}

} // namespace

// ---- Windows -----------------------------------------------------------------

HWND MainWindow() { return TheUi().main; }

HWND CreateHostWindow(const Rect &rect, const std::string &title)
{
    return TheUi().NewWindow(WindowKind::Host, rect, title);
}

// Refuses the main window, dialogs and controls. If the window was active the main window takes
// over, and if it had the focus nothing has it.
bool DestroyHostWindow(HWND wnd)
{
    Ui &ui = TheUi();
    const Window *w = ui.Find(wnd);
    if (!w || w->kind != WindowKind::Host)
        return false;
    ui.windows.erase(reinterpret_cast<uintptr_t>(wnd));
    if (ui.active == wnd)
        ui.active = ui.main;
    if (ui.focus == wnd)
        ui.focus = nullptr;
    return true;
}

void ActivateWindow(HWND wnd)
{
    Ui &ui = TheUi();
    // Null is accepted and means no active window; a handle without a window leaves things as they
    // are.
    if (!wnd || ui.Find(wnd))
        ui.active = wnd;
}

bool WindowExists(HWND wnd) { return TheUi().Find(wnd) != nullptr; }

Rect WindowRect(HWND wnd)
{
    const Window *w = TheUi().Find(wnd);
    return w ? w->rect : Rect();
}

bool WindowEnabled(HWND wnd)
{
    const Window *w = TheUi().Find(wnd);
    return w && w->enabled;
}

HWND FocusWindow() { return TheUi().focus; }

// The name used in the call records. It copes with null and destroyed handles, since a procedure
// may pass either.
std::string WindowName(HWND wnd)
{
    Ui &ui = TheUi();
    if (!wnd)
        return "null";
    const Window *w = ui.Find(wnd);
    if (!w)
        return "gone";
    switch (w->kind) {
    case WindowKind::Main:
        return "main";
    case WindowKind::Host:
        return w->title;
    case WindowKind::Dialog: {
        const OpenDialogState *d = ui.Dlg(wnd);
        return "dialog " + (d ? d->state.templateName : std::string("?"));
    }
    case WindowKind::Control:
        // Recurses just once, as a control's `dialog` is the handle of a dialog window.
        return "control " + std::to_string(w->controlId) + " of " + WindowName(w->dialog);
    }
    return "?";
}

// Call it between dialogs, as an open one holds an index into `runs`. The main window is restored,
// not made anew, so its handle stays good; the confirmed options are kept.
void ResetUi()
{
    Ui &ui = TheUi();
    for (auto it = ui.windows.begin(); it != ui.windows.end();) {
        if (it->second.kind == WindowKind::Host)
            it = ui.windows.erase(it);
        else
            ++it;
    }
    ui.Find(ui.main)->enabled = true;
    ui.Find(ui.main)->rect = MAIN_WINDOW_RECT;
    ui.active = ui.main;
    ui.focus = nullptr;
    ui.responder.reset();
    ui.runs.clear();
}

// ---- The dialog model ------------------------------------------------------------

const char *ControlKindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Static: return "static";
    case ControlKind::GroupBox: return "group box";
    case ControlKind::PushButton: return "push button";
    case ControlKind::DefPushButton: return "default push button";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::AutoCheckBox: return "automatic check box";
    case ControlKind::ThreeState: return "three-state check box";
    case ControlKind::AutoThreeState: return "automatic three-state check box";
    case ControlKind::RadioButton: return "radio button";
    case ControlKind::AutoRadioButton: return "automatic radio button";
    case ControlKind::Other: return "other";
    }
    return "other";
}

// "Save && E&xit" becomes "Save & Exit": each "&" is dropped and the character after it is taken
// as it stands, even another "&".
std::string PlainText(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // "&x" shows x underlined, "&&" shows "&"; a last "&" shows nothing.
            if (i + 1 < text.size())
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// The lower-case letter after the first single "&", or 0 if there is none: "Save && E&xit" gives
// 'x'. The bound i + 1 < size() leaves out a last "&" and holds for an empty text too.
char AccessKey(const std::string &text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            // Steps over both characters of "&&"; otherwise the second "&" would make the space in
            // "&& E" the access key.
            ++i;
            continue;
        }
        // The cast is needed because tolower is undefined for negative values, which a plain char
        // above 0x7F can have.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

const Control *Dialog::Find(int id) const
{
    for (const Control &c : controls)
        if (c.id == (id & 0xFFFF))
            return &c;
    return nullptr;
}

const Control *Dialog::FindAccessKey(char key) const
{
    const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    // Controls without an access key hold 0, so without the test of k a key of 0 would match the
    // first of them.
    for (const Control &c : controls)
        if (k != 0 && c.accessKey == k && c.visible && c.enabled)
            return &c;
    return nullptr;
}

// Indices into `controls`, in template order. Its first entry is the control offered the focus at
// WM_INITDIALOG.
std::vector<size_t> Dialog::TabOrder() const
{
    std::vector<size_t> order;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].tabStop && controls[i].visible && controls[i].enabled)
            order.push_back(i);
    return order;
}

// Goes by the button type in the template. Without a default push button the answer is IDOK,
// whether or not a control has that id.
int Dialog::DefaultButtonId() const
{
    for (const Control &c : controls)
        if (c.kind == ControlKind::DefPushButton)
            return c.id;
    return IDOK;
}

bool Dialog::HasCloseBox() const
{
    return (style & STYLE_CAPTION) == STYLE_CAPTION && (style & STYLE_SYSMENU) != 0;
}

// ---- Who answers --------------------------------------------------------------------

UserAction UserAction::ClickOn(int id)
{
    UserAction a;
    a.kind = Kind::Click;
    a.id = id;
    return a;
}

UserAction UserAction::Key(char key)
{
    UserAction a;
    a.kind = Kind::AccessKey;
    a.key = key;
    return a;
}

// Relies on a default-made action being Enter, so a change of that default must be matched here.
UserAction UserAction::PressEnter() { return UserAction(); }

UserAction UserAction::PressEscape()
{
    UserAction a;
    a.kind = Kind::Escape;
    return a;
}

UserAction UserAction::PressCloseBox()
{
    UserAction a;
    a.kind = Kind::CloseBox;
    return a;
}

std::string UserAction::Text() const
{
    switch (kind) {
    case Kind::Click: return "click " + std::to_string(id);
    case Kind::AccessKey: return std::string("key ") + key;
    case Kind::Enter: return "enter";
    case Kind::Escape: return "escape";
    case Kind::CloseBox: return "close box";
    }
    return "?";
}

DialogResponder::~DialogResponder() = default;
void DialogResponder::Opened(const Dialog &) {}

ScriptedResponder::ScriptedResponder(std::vector<UserAction> actions) : actions_(std::move(actions)) {}

std::optional<UserAction> ScriptedResponder::Next(const Dialog &)
{
    // next_ is not set back here, so a script left unfinished by one dialog goes on in the next.
    // Once it is used up, DialogBoxParamA presses the close box.
    if (next_ >= actions_.size())
        return std::nullopt;
    return actions_[next_++];
}

// Cannot wrap below zero, as Next stops advancing at the end of the list.
size_t ScriptedResponder::Remaining() const { return actions_.size() - next_; }

// Stays in place for later dialogs until replaced or reset. With null, each dialog gets a
// PressEnterOnce.
void SetDialogResponder(std::shared_ptr<DialogResponder> responder)
{
    TheUi().responder = std::move(responder);
}

// The responder is also returned, so that the caller can ask afterwards whether actions remained.
std::shared_ptr<ScriptedResponder> ScriptDialogs(std::vector<UserAction> actions)
{
    auto r = std::make_shared<ScriptedResponder>(std::move(actions));
    SetDialogResponder(r);
    return r;
}

// ---- What happened -------------------------------------------------------------------

const std::vector<DialogRun> &DialogRuns() { return TheUi().runs; }

void ClearDialogRuns() { TheUi().runs.clear(); }

// The pointer is good only while the dialog is open; DialogBoxParamA frees the state before it
// returns.
const Dialog *OpenDialog(HWND dlg)
{
    const OpenDialogState *d = TheUi().Dlg(dlg);
    return d ? &d->state : nullptr;
}

ConfirmedOptions LastConfirmedOptions() { return TheUi().confirmed; }

} // namespace standin

// ---- The Win32 calls --------------------------------------------------------------------

using namespace standin;

// Runs a dialog from template to result: start a record, find and parse the template, build the
// windows, disable the owner, send WM_INITDIALOG, let the responder act until EndDialog was
// called, then note the result and undo the rest. It returns only when the dialog is over, so a
// procedure that opens another dialog nests a whole call in this one.
extern "C" INT_PTR DialogBoxParamA(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC proc,
                                   LPARAM init)
{
    Ui &ui = TheUi();
    const ResId name = ResIdFromName(templateName);
    // The record is added before anything can fail, so a call that opens no dialog still leaves a
    // run with its reason.
    const size_t runIndex = ui.runs.size();
    {
        DialogRun run;
        run.instance = inst;
        run.templateName = name.Text();
        run.owner = owner;
        // With a null locale, setlocale only reports the current setting and changes nothing.
        const char *numeric = std::setlocale(LC_NUMERIC, nullptr);
        run.numericLocale = numeric ? numeric : "";
        ui.runs.push_back(run);
    }
    auto fail = [&](const char *why) -> INT_PTR {
        DialogRun &run = ui.runs[runIndex];
        run.result = -1;
        run.failure = why;
        run.ownerEnabledAfter = WindowEnabled(owner);
        return -1;
    };

    std::vector<Resource> resources;
    if (!ModuleResources(inst, resources))
        return fail("the instance handle leads to no resources");
    const Resource *res = FindResourceEntry(resources, ResId::Ordinal(RES_TYPE_DIALOG), name);
    if (!res)
        return fail("no dialog template of that name");
    DialogTemplate tmpl;
    if (!ParseDialogTemplate(res->data.data(), res->data.size(), tmpl))
        return fail("the dialog template cannot be read");
    if (!proc)
        return fail("no dialog procedure");
    // A null owner is allowed; a handle that leads to no window is not.
    if (owner && !ui.Find(owner))
        return fail("the owner is not a window");

    auto holder = std::make_unique<OpenDialogState>();
    OpenDialogState &dlg = *holder;
    dlg.proc = proc;
    dlg.run = runIndex;
    dlg.state.owner = owner;
    dlg.state.instance = inst;
    dlg.state.templateName = name.Text();
    BuildDialog(ui, tmpl, owner, dlg.state);
    const HWND hwnd = dlg.state.hwnd;
    // Must come before the first message: the calls a procedure makes find their dialog through
    // `open`. Moving the pointer leaves `dlg` valid, as the object itself stays put.
    ui.open[hwnd] = std::move(holder);

    // Modal: the owner takes no input while the dialog is open.
    Window *ownerWindow = ui.Find(owner);
    // Remembered so that an owner that was disabled beforehand is not enabled at the end.
    const bool ownerWasEnabled = ownerWindow && ownerWindow->enabled;
    if (ownerWindow)
        ownerWindow->enabled = false;
    const HWND activeBefore = ui.active;
    const HWND focusBefore = ui.focus;

    // WM_INITDIALOG carries the control that would get the focus; a non-zero
    // answer lets the dialog manager give it.
    const std::vector<size_t> tabs = dlg.state.TabOrder();
    const HWND firstTab = tabs.empty() ? nullptr : dlg.state.controls[tabs.front()].hwnd;
    // A procedure that sets the focus itself answers 0, and its choice then stands. The state is
    // copied into afterInit only after this, so that it includes the focus.
    if (Send(ui, dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), init) != 0 && firstTab)
        SetFocusTo(ui, firstTab);
    ui.runs[runIndex].afterInit = dlg.state;

    bool closeTried = false;
    bool gaveUp = false;
    // The procedure may end the dialog during WM_INITDIALOG; then no responder is asked.
    if (!dlg.ended) {
        // Set only now, so GetActiveWindow called during WM_INITDIALOG still gives the window that
        // was active before.
        ui.active = hwnd;
        // An own reference keeps the responder alive if a new one is set while this dialog runs.
        std::shared_ptr<DialogResponder> responder = ui.responder;
        if (!responder)
            responder = std::make_shared<PressEnterOnce>();
        responder->Opened(dlg.state);
        while (!dlg.ended) {
            std::optional<UserAction> action = responder->Next(dlg.state);
            if (!action) {
                ui.runs[runIndex].responderRanOut = true;
                // The first time the actions run out, the close box is tried. If the dialog is
                // still open and the responder again has nothing, the run is given up with result
                // -1.
                if (closeTried) {
                    gaveUp = true;
                    break;
                }
                closeTried = true;
                action = UserAction::PressCloseBox();
            }
            ActionRecord rec;
            rec.action = *action;
            rec.effect = Apply(ui, dlg, *action);
            // Indexed anew, as the action may have led to a nested dialog that added a run.
            ui.runs[runIndex].actions.push_back(rec);
        }
    }

    // A reference can be kept from here on, as no more dialog procedures are called.
    DialogRun &run = ui.runs[runIndex];
    run.final = dlg.state;
    run.result = gaveUp ? -1 : dlg.code;
    if (gaveUp)
        run.failure = "the responder gave no more actions and the dialog stayed open";

    // Only reads made during the message that ended the dialog count, so one made in WM_INITDIALOG
    // or on an earlier click is passed over. If a control was read twice, the later read holds.
    // Both controls must have been read; otherwise the options confirmed before stay.
    if (!gaveUp && dlg.code == 1) {
        std::optional<UINT> scene, newLibrary;
        for (const auto &read : dlg.reads) {
            if (read.first != dlg.endMessage)
                continue;
            if (read.second.first == CONFIRMED_SCENE_ENTRIES_ID)
                scene = read.second.second;
            if (read.second.first == CONFIRMED_NEW_LIBRARY_ID)
                newLibrary = read.second.second;
        }
        if (scene && newLibrary) {
            ui.confirmed.createSceneEntries = static_cast<int>(*scene);
            ui.confirmed.newLibrary = static_cast<int>(*newLibrary);
        }
    }

    // Looked up again, because the owner may have been destroyed while the dialog ran.
    if (Window *ownerAfter = ui.Find(owner); ownerAfter && ownerWasEnabled)
        ownerAfter->enabled = true;
    run.ownerEnabledAfter = WindowEnabled(owner);
    ui.active = owner ? owner : activeBefore;
    // Must come before the windows are destroyed, as DialogOf needs them. Focus that has already
    // left this dialog is not touched, and the earlier focus returns only if its window still
    // exists.
    if (DialogOf(ui, ui.focus) == &dlg)
        ui.focus = ui.Find(focusBefore) ? focusBefore : nullptr;
    const INT_PTR result = run.result;
    DestroyDialogWindows(ui, dlg.state);
    ui.open.erase(hwnd);
    return result;
}

extern "C" HWND GetActiveWindow(void) { return TheUi().active; }

// Only marks the dialog as ended; the loop in DialogBoxParamA stops once the current action is
// done. If it is called twice, the later result stands.
extern "C" BOOL EndDialog(HWND dlg, INT_PTR result)
{
    Ui &ui = TheUi();
    OpenDialogState *d = ui.Dlg(dlg);
    if (d) {
        d->ended = true;
        d->code = result;
        d->endMessage = d->currentMessage;
    }
    LogCall(ui, d, "EndDialog", std::to_string(static_cast<long long>(result)), d ? TRUE : FALSE);
    return d ? TRUE : FALSE;
}

extern "C" BOOL CheckDlgButton(HWND dlg, int id, UINT check)
{
    Ui &ui = TheUi();
    OpenDialogState *d = ui.Dlg(dlg);
    Control *c = d ? FindControl(d->state, id) : nullptr;
    if (c && IsButtonWithState(c->kind)) {
        const bool threeState =
            c->kind == ControlKind::ThreeState || c->kind == ControlKind::AutoThreeState;
        // Three-state buttons take 0 to 2, with anything larger held at 2. For the others every
        // non-zero value means checked, so 2 checks a plain check box.
        c->check = threeState ? (check > 2 ? 2 : check) : (check ? BST_CHECKED : BST_UNCHECKED);
    }
    LogCall(ui, d, "CheckDlgButton", std::to_string(id) + ", " + std::to_string(check),
            c ? TRUE : FALSE);
    return c ? TRUE : FALSE;
}

// Both ends of the range count. Buttons are chosen by id and not by group, and if `check` lies
// outside the range, all those in it are cleared.
extern "C" BOOL CheckRadioButton(HWND dlg, int first, int last, int check)
{
    Ui &ui = TheUi();
    OpenDialogState *d = ui.Dlg(dlg);
    if (d)
        for (Control &c : d->state.controls)
            if (c.id >= first && c.id <= last && IsButtonWithState(c.kind))
                c.check = c.id == check ? BST_CHECKED : BST_UNCHECKED;
    LogCall(ui, d, "CheckRadioButton",
            std::to_string(first) + ", " + std::to_string(last) + ", " + std::to_string(check),
            d ? TRUE : FALSE);
    return d ? TRUE : FALSE;
}

extern "C" UINT IsDlgButtonChecked(HWND dlg, int id)
{
    Ui &ui = TheUi();
    OpenDialogState *d = ui.Dlg(dlg);
    const Control *c = d ? FindControl(d->state, id) : nullptr;
    // An unknown id, or a control that has no check state, reads as unchecked.
    const UINT state = c && IsButtonWithState(c->kind) ? c->check : BST_UNCHECKED;
    // Kept with the index of the current message, which is how DialogBoxParamA later tells the
    // reads made while confirming from earlier ones.
    if (d)
        d->reads.push_back({d->currentMessage, {id, state}});
    LogCall(ui, d, "IsDlgButtonChecked", std::to_string(id), state);
    return state;
}

extern "C" HWND SetFocus(HWND wnd)
{
    Ui &ui = TheUi();
    const HWND before = ui.focus;
    // Null is valid and takes the focus away. An unknown handle changes nothing and gives null, as
    // does a valid call when nothing had the focus before.
    const bool ok = !wnd || ui.Find(wnd);
    if (ok)
        SetFocusTo(ui, wnd);
    // Logged with the dialog that receives the focus, so taking it away with null, or giving it to
    // a host window, leaves no record.
    LogCall(ui, DialogOf(ui, wnd), "SetFocus", WindowName(wnd),
            static_cast<long long>(reinterpret_cast<uintptr_t>(ok ? before : nullptr)));
    return ok ? before : nullptr;
}

BOOL CenterWindow(HWND child, HWND parent)
{
    Ui &ui = TheUi();
    Window *c = ui.Find(child);
    const Window *p = ui.Find(parent);
    OpenDialogState *d = DialogOf(ui, child);
    if (c && p) {
        // Taken before the edges are moved, so the size stays the same. A dialog 324 wide over the
        // main window of 1024 gets left = (1024 - 324) / 2 = 350 and right = 674.
        const int w = c->rect.Width(), h = c->rect.Height();
        c->rect.left = p->rect.left + (p->rect.Width() - w) / 2;
        c->rect.top = p->rect.top + (p->rect.Height() - h) / 2;
        c->rect.right = c->rect.left + w;
        c->rect.bottom = c->rect.top + h;
        // The dialog's state has its own copy of the rectangle, which must follow the window's.
        // Moving a control leaves it alone.
        if (d && d->state.hwnd == child) {
            d->state.rect = c->rect;
            d->state.centredOver = parent;
        }
    }
    LogCall(ui, d, "CenterWindow", WindowName(child) + ", " + WindowName(parent),
            c && p ? TRUE : FALSE);
    return c && p ? TRUE : FALSE;
}

#endif // !_WIN32
