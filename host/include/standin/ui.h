// The stand-in's windows: the host's main window, the active window, and
// (where the Win32 stand-in is in use, that is off Windows) the dialogs it
// runs from a module's compiled resources, who answers them, and what
// happened while they were open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../win32ui.h"
#include "model.h"

namespace standin {

// The host's main window. In the stand-in it covers 0, 0 to 1024, 768.
HOSTAPI HWND MainWindow();

#if !defined(_WIN32)

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// ---- Windows ---------------------------------------------------------------

// Another top-level window of the host (a floating panel, a second view).
HOSTAPI HWND CreateHostWindow(const Rect &rect, const std::string &title);
HOSTAPI bool DestroyHostWindow(HWND wnd);
// Makes a window the active one, as a click on it would; GetActiveWindow
// answers it from then on.
HOSTAPI void ActivateWindow(HWND wnd);
HOSTAPI bool WindowExists(HWND wnd);
HOSTAPI Rect WindowRect(HWND wnd);
HOSTAPI bool WindowEnabled(HWND wnd);
// The window with the keyboard focus, null when none has it.
HOSTAPI HWND FocusWindow();
// How the stand-in names a window in its records: "main", "dialog #104",
// "control 1034 of dialog #104", or the title of a host window.
HOSTAPI std::string WindowName(HWND wnd);
// Back to a fresh user interface: only the main window, active and enabled,
// no focus, no responder, no dialog records. The confirmed options stay:
// they mirror what the loaded module holds.
HOSTAPI void ResetUi();

// ---- The dialog model --------------------------------------------------------

enum class ControlKind {
    Static,
    GroupBox,
    PushButton,
    DefPushButton,
    CheckBox,
    AutoCheckBox,
    ThreeState,
    AutoThreeState,
    RadioButton,
    AutoRadioButton,
    Other,
};
HOSTAPI const char *ControlKindName(ControlKind kind);

// A control's text without its access-key markers ("create &scene entries"
// -> "create scene entries", "&&" -> "&"), and its access key: the letter
// after the marker, in lower case, 0 when there is none.
HOSTAPI std::string PlainText(const std::string &text);
HOSTAPI char AccessKey(const std::string &text);

// One control of a running dialog, as built from its template item.
struct Control {
    HWND hwnd = nullptr;
    int id = 0;            // the template's 16-bit id (0xFFFF for -1)
    std::string className; // "Button", "Static", ... or the template's own class name
    ControlKind kind = ControlKind::Other;
    std::string text;      // the template's text, access-key markers included
    char accessKey = 0;
    uint32_t style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units, as in the template
    Rect rect;                        // pixels, in the dialog's client area
    bool groupStart = false;          // WS_GROUP, or the first control
    int group = 0;                    // index of the control that starts its group
    bool tabStop = false;
    bool visible = false;
    bool enabled = false;
    UINT check = BST_UNCHECKED;       // check boxes and radio buttons
};

// A dialog as the stand-in runs it: built from its template, then changed by
// the procedure and the user.
struct HOSTAPI Dialog {
    HWND hwnd = nullptr;
    HWND owner = nullptr;
    HINSTANCE instance = nullptr;
    std::string templateName; // "#104"
    uint32_t style = 0, exStyle = 0;
    std::string caption;
    std::string fontFace;
    int pointSize = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units, as in the template
    Rect rect;                        // on the screen, in pixels
    HWND centredOver = nullptr;       // the last window CenterWindow centred it over
    HWND focus = nullptr;             // the dialog or the control that has the focus
    std::vector<Control> controls;    // template order, which is the tab order

    const Control *Find(int id) const;
    // The enabled, visible control whose access key is key (any case).
    const Control *FindAccessKey(char key) const;
    // Indices of the controls a Tab key visits, in order.
    std::vector<size_t> TabOrder() const;
    // The default push button's id; IDOK when there is none.
    int DefaultButtonId() const;
    bool HasCloseBox() const;
};

// How many pixels a dialog unit is: a quarter of the font's average
// character width across, an eighth of its height down. The stand-in does
// not measure fonts; it takes 8-point "MS Sans Serif" at 96 dpi, 6 x 13.
constexpr int DIALOG_BASE_UNIT_X = 6;
constexpr int DIALOG_BASE_UNIT_Y = 13;

// ---- Who answers a dialog ------------------------------------------------------

struct HOSTAPI UserAction {
    enum class Kind {
        Click,     // a mouse click on the control with id
        AccessKey, // the key of a control's access-key letter
        Enter,     // the default button, or the focused push button
        Escape,    // command IDCANCEL
        CloseBox,  // the caption's close button: WM_CLOSE, then command IDCANCEL
    };
    Kind kind = Kind::Enter;
    int id = 0;
    char key = 0;

    static UserAction ClickOn(int id);
    static UserAction Key(char key);
    static UserAction PressEnter();
    static UserAction PressEscape();
    static UserAction PressCloseBox();
    // "click 1034", "key s", "enter", "escape", "close box".
    std::string Text() const;
};

// The user in front of the dialog: asked for one action at a time, with the
// dialog as it stands. No action (nullopt) means the user has nothing more
// to do; the stand-in then presses the close box, and gives the dialog up
// (DialogBoxParamA answers -1) when it is still open after that.
class HOSTAPI DialogResponder {
public:
    virtual ~DialogResponder();
    // A dialog has opened (after WM_INITDIALOG).
    virtual void Opened(const Dialog &dialog);
    virtual std::optional<UserAction> Next(const Dialog &dialog) = 0;
};

// A fixed list of actions, taken in order across the dialogs that open.
class HOSTAPI ScriptedResponder : public DialogResponder {
public:
    explicit ScriptedResponder(std::vector<UserAction> actions);
    std::optional<UserAction> Next(const Dialog &dialog) override;
    size_t Remaining() const;

private:
    std::vector<UserAction> actions_;
    size_t next_ = 0;
};

// Who answers the dialogs from now on. Without one, the stand-in presses
// Enter once (OK on the state the dialog opened with).
HOSTAPI void SetDialogResponder(std::shared_ptr<DialogResponder> responder);
// Installs a ScriptedResponder with these actions and answers it.
HOSTAPI std::shared_ptr<ScriptedResponder> ScriptDialogs(std::vector<UserAction> actions);

// ---- What happened ------------------------------------------------------------

// One message sent to a dialog procedure, and its answer.
struct DialogMessage {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    INT_PTR answer = 0;
};

// A user-interface call made while the dialog was open (by its procedure,
// as a rule), with the message during which it came.
struct UiCall {
    size_t message = 0;
    std::string op;   // "CheckDlgButton"
    std::string args; // "1034, 0"
    long long result = 0;
};

struct ActionRecord {
    UserAction action;
    bool effect = false; // false: nothing to click, disabled, no close box
};

// One call of DialogBoxParamA, from the template lookup to its end code.
struct DialogRun {
    HINSTANCE instance = nullptr;
    std::string templateName;
    HWND owner = nullptr;
    INT_PTR result = 0;
    std::string failure; // why the answer was -1; empty otherwise
    std::string numericLocale; // the numeric locale's name when the dialog was asked for
    std::vector<DialogMessage> messages;
    std::vector<UiCall> calls;
    std::vector<ActionRecord> actions;
    bool ownerDisabledWhileOpen = true; // at every message the procedure got
    bool ownerEnabledAfter = false;
    bool responderRanOut = false;
    Dialog afterInit; // once WM_INITDIALOG was answered
    Dialog final;     // when the dialog ended
};

HOSTAPI const std::vector<DialogRun> &DialogRuns();
HOSTAPI void ClearDialogRuns();
// A dialog that is open now; null for any other handle.
HOSTAPI const Dialog *OpenDialog(HWND dlg);

#endif // !_WIN32

// The placement options the host last saw confirmed: when a dialog ends with
// code 1 and its procedure read check box 1034 and radio button 1030 with
// IsDlgButtonChecked while handling the command that ended it, the states it
// read. The host cannot look into the module, so this is its view of the
// module's options. Zero until such a dialog.
//
// On Windows the system runs the dialogs and the host watches those of the
// threads it asked to (WatchDialogs): a dialog that ends while handling
// command 1 (OK) confirms the states check box 1034 and radio button 1030
// had when the command came.
HOSTAPI ConfirmedOptions LastConfirmedOptions();

#if defined(_WIN32)
// Starts watching the dialogs of the calling thread; once per thread.
HOSTAPI void WatchDialogs();
#endif

} // namespace standin
