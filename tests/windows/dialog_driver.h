// Drives a real modal dialog the way a person would, from inside its own
// modal loop: a thread timer set before the dialog opens fires on the
// dialog's thread, finds the dialog, notes what it looks like when it first
// shows, and then clicks its controls (BM_CLICK), presses keys (WM_KEYDOWN
// to the window with the focus, which the dialog manager turns into
// commands) or uses the caption's close button (WM_SYSCOMMAND SC_CLOSE, what
// that button sends). Hooks on the thread note what the dialog procedure
// answered to WM_INITDIALOG and which windows it gave the focus to while
// handling it. A dialog still open two seconds after the last step is
// closed with end code 99 so that a faulty procedure fails the test instead
// of hanging it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace wintest {

struct Step {
    enum class Kind { Click, Enter, Escape, CloseBox };
    Kind kind;
    int id; // the control clicked
};
inline Step Click(int id) { return {Step::Kind::Click, id}; }
inline Step Enter() { return {Step::Kind::Enter, 0}; }
inline Step Escape() { return {Step::Kind::Escape, 0}; }
inline Step CloseBox() { return {Step::Kind::CloseBox, 0}; }

// A child window of the dialog as it was when the dialog first showed.
struct ControlSeen {
    int id = 0; // the 16-bit id of the template (0xFFFF for -1)
    std::string className;
    std::string text;
    DWORD style = 0;
};

// The dialog as the driver found it, before its first step.
struct DialogSeen {
    bool found = false;
    bool forcedClosed = false; // still open after the script: closed with 99
    HWND dlg = nullptr;
    HWND owner = nullptr;
    bool ownerEnabled = true;  // the owner's state while the dialog was open
    bool initSeen = false;     // WM_INITDIALOG went through the dialog's window procedure
    LRESULT initAnswer = -1;   // what the procedure answered to it
    std::vector<HWND> focusDuringInit; // SetFocus targets while it ran, in order
    std::string caption;
    DWORD style = 0;
    RECT window{};   // on the screen
    RECT client{};   // client area size
    RECT templateInPixels{}; // the template's size, mapped with MapDialogRect
    std::vector<ControlSeen> controls; // in z-order, which is template order
    bool closeBoxEnabled = false;      // SC_CLOSE in the window menu, not greyed
    UINT Check(int id) const; // state of a check box or radio button at first sight
    std::vector<std::pair<int, UINT>> checks;
};

inline UINT DialogSeen::Check(int id) const
{
    for (const auto &c : checks)
        if (c.first == id)
            return c.second;
    return 0xFFFFFFFFu;
}

namespace detail {

struct Driver {
    std::vector<Step> steps;
    DialogSeen *seen = nullptr;
    UINT_PTR timer = 0;
    int ticks = 0;
    bool acted = false;
    int ticksAfter = 0;
    HHOOK before = nullptr, after = nullptr, cbt = nullptr;
    bool inInit = false;
};

inline Driver *&Current()
{
    static thread_local Driver *driver = nullptr;
    return driver;
}

inline std::string TextOf(HWND w)
{
    char buf[512] = {};
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

inline std::string ClassOf(HWND w)
{
    char buf[256] = {};
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

inline BOOL CALLBACK FindDialog(HWND w, LPARAM out)
{
    if (IsWindowVisible(w) && ClassOf(w) == "#32770") {
        *reinterpret_cast<HWND *>(out) = w;
        return FALSE;
    }
    return TRUE;
}

inline void Note(HWND dlg, DialogSeen &seen)
{
    seen.found = true;
    seen.dlg = dlg;
    seen.owner = GetWindow(dlg, GW_OWNER);
    seen.ownerEnabled = seen.owner ? IsWindowEnabled(seen.owner) != FALSE : true;
    seen.caption = TextOf(dlg);
    seen.style = static_cast<DWORD>(GetWindowLongA(dlg, GWL_STYLE));
    GetWindowRect(dlg, &seen.window);
    GetClientRect(dlg, &seen.client);
    seen.templateInPixels = RECT{0, 0, 112, 135};
    MapDialogRect(dlg, &seen.templateInPixels);
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        ControlSeen cs;
        cs.id = GetDlgCtrlID(c) & 0xFFFF;
        cs.className = ClassOf(c);
        cs.text = TextOf(c);
        cs.style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
        seen.controls.push_back(cs);
        if (cs.className == "Button" && cs.id != IDOK && cs.id != IDCANCEL && cs.id != 0xFFFF)
            seen.checks.push_back({cs.id, IsDlgButtonChecked(dlg, cs.id)});
    }
    HMENU menu = GetSystemMenu(dlg, FALSE);
    const UINT state = menu ? GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) : 0xFFFFFFFFu;
    seen.closeBoxEnabled = state != 0xFFFFFFFFu && !(state & (MF_GRAYED | MF_DISABLED));
}

inline void Act(HWND dlg, const Step &s)
{
    // Keys go to the window with the keyboard focus, as typed keys do.
    HWND target = GetFocus();
    if (target != dlg && !IsChild(dlg, target))
        target = dlg;
    switch (s.kind) {
    case Step::Kind::Click:
        SendMessageA(GetDlgItem(dlg, s.id), BM_CLICK, 0, 0);
        break;
    case Step::Kind::Enter:
        PostMessageA(target, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        break;
    case Step::Kind::Escape:
        PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        break;
    case Step::Kind::CloseBox:
        PostMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

inline bool IsInitDialog(UINT msg, HWND w) { return msg == WM_INITDIALOG && ClassOf(w) == "#32770"; }

inline LRESULT CALLBACK BeforeMessage(int code, WPARAM wParam, LPARAM lParam)
{
    Driver *d = Current();
    if (code == HC_ACTION && d && !d->seen->initSeen) {
        const auto *m = reinterpret_cast<const CWPSTRUCT *>(lParam);
        if (IsInitDialog(m->message, m->hwnd))
            d->inInit = true;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

inline LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam)
{
    Driver *d = Current();
    if (code == HC_ACTION && d && d->inInit) {
        const auto *m = reinterpret_cast<const CWPRETSTRUCT *>(lParam);
        if (IsInitDialog(m->message, m->hwnd)) {
            d->inInit = false;
            d->seen->initSeen = true;
            d->seen->initAnswer = m->lResult;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

inline LRESULT CALLBACK Cbt(int code, WPARAM wParam, LPARAM lParam)
{
    Driver *d = Current();
    if (code == HCBT_SETFOCUS && d && d->inInit)
        d->seen->focusDuringInit.push_back(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

inline void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    Driver *d = Current();
    if (!d)
        return;
    ++d->ticks;
    HWND dlg = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dlg));
    if (!dlg)
        return;
    if (!d->acted) {
        d->acted = true;
        Note(dlg, *d->seen);
        for (const Step &s : d->steps)
            Act(dlg, s);
        return;
    }
    // The script is done and the dialog is still open.
    if (++d->ticksAfter == 200) {
        d->seen->forcedClosed = true;
        EndDialog(dlg, 99);
    }
}

} // namespace detail

// Calls show(), which opens one modal dialog on this thread, and runs the
// steps in that dialog as soon as it shows. Answers what show() answered;
// seen tells what the dialog looked like (seen.found is false when no
// dialog showed).
template <class Show>
auto RunDialog(const std::vector<Step> &steps, DialogSeen &seen, Show show) -> decltype(show())
{
    seen = DialogSeen();
    detail::Driver driver;
    driver.steps = steps;
    driver.seen = &seen;
    detail::Current() = &driver;
    const DWORD thread = GetCurrentThreadId();
    driver.before = SetWindowsHookExA(WH_CALLWNDPROC, detail::BeforeMessage, nullptr, thread);
    driver.after = SetWindowsHookExA(WH_CALLWNDPROCRET, detail::AfterMessage, nullptr, thread);
    driver.cbt = SetWindowsHookExA(WH_CBT, detail::Cbt, nullptr, thread);
    driver.timer = SetTimer(nullptr, 0, 10, detail::Tick);
    auto result = show();
    KillTimer(nullptr, driver.timer);
    for (HHOOK h : {driver.before, driver.after, driver.cbt})
        if (h)
            UnhookWindowsHookEx(h);
    detail::Current() = nullptr;
    // Leftover timer messages of this thread go nowhere.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    }
    return result;
}

// The folder of the build's binaries, where Vantrel.dli is.
inline std::string ModulePath() { return std::string(VANTREL_BIN_DIR) + "/Vantrel.dli"; }

} // namespace wintest
