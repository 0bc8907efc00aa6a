// Answering the options dialog from the command line or at the terminal.
#include "tools/dialog_tty.h"

#if defined(_WIN32)

#include <cstdio>
#include <string>

namespace {

DialogAnswer flagAnswer;
HWND answered = nullptr; // the dialog the flags last answered

// A control's text without its access-key markers.
std::string PlainText(HWND w)
{
    char buf[256] = {};
    GetWindowTextA(w, buf, sizeof buf);
    std::string out;
    for (const char *p = buf; *p; ++p) {
        if (*p == '&' && p[1])
            ++p;
        out += *p;
    }
    return out;
}

bool HasClass(HWND w, const char *cls)
{
    char buf[64] = {};
    GetClassNameA(w, buf, sizeof buf);
    return lstrcmpiA(buf, cls) == 0;
}

struct Search {
    const char *text;
    HWND found;
};

BOOL CALLBACK FindButton(HWND c, LPARAM p)
{
    auto *s = reinterpret_cast<Search *>(p);
    if (HasClass(c, "Button") && PlainText(c) == s->text) {
        s->found = c;
        return FALSE;
    }
    return TRUE;
}

// The dialog's button (push button, check box or radio button) whose text
// is text; null when it has none.
HWND ButtonByText(HWND dlg, const char *text)
{
    Search s{text, nullptr};
    EnumChildWindows(dlg, FindButton, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

BOOL CALLBACK FindDialog(HWND w, LPARAM p)
{
    if (IsWindowVisible(w) && HasClass(w, "#32770")) {
        *reinterpret_cast<HWND *>(p) = w;
        return FALSE;
    }
    return TRUE;
}

// Runs in the dialog's modal loop: the first time a dialog of this thread
// shows, the flags' choices are clicked, then OK or Cancel, as on the
// stand-in's dialogs off Windows.
void CALLBACK AnswerFromFlags(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dlg = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dlg));
    if (!dlg || dlg == answered)
        return;
    answered = dlg;
    bool missing = false;
    auto select = [&](const char *text) {
        HWND c = ButtonByText(dlg, text);
        if (!c) {
            char caption[256] = {};
            GetWindowTextA(dlg, caption, sizeof caption);
            std::fprintf(stderr, "vantrel: the dialog \"%s\" has no control \"%s\"\n", caption, text);
            missing = true;
        } else if (SendMessageA(c, BM_GETCHECK, 0, 0) != BST_CHECKED) {
            SendMessageA(c, BM_CLICK, 0, 0);
        }
    };
    if (flagAnswer.scene)
        select("create scene entries");
    if (flagAnswer.add)
        select("add to library");
    // A dialog that cannot be answered as asked is cancelled rather than
    // confirmed with other choices.
    HWND button = ButtonByText(dlg, flagAnswer.cancel || missing ? "Cancel" : "OK");
    if (button)
        SendMessageA(button, BM_CLICK, 0, 0);
    else
        SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
}

} // namespace

// On Windows the system shows the dialog. With the flags, a timer on this
// thread answers it from inside its modal loop; without them the person
// answers it. Either way the host watches what it confirms.
void InstallDialogResponder(const DialogAnswer &answer)
{
    standin::WatchDialogs();
    if (answer.scene || answer.add || answer.cancel) {
        flagAnswer = answer;
        SetTimer(nullptr, 0, 20, AnswerFromFlags);
    }
}

#else

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using standin::Control;
using standin::ControlKind;
using standin::Dialog;
using standin::UserAction;

namespace {

constexpr uint32_t SS_TYPEMASK = 0x1F;
constexpr uint32_t SS_CENTER_STYLE = 0x1;
constexpr uint32_t SS_RIGHT_STYLE = 0x2;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_END_OF_INPUT = -1;
constexpr int KEY_WENT_ON = -2; // no key: the program went on after a stop

// The terminal's settings from before raw mode, given back when the dialog
// ends, or by a signal from outside while the terminal is raw (Ctrl-C is a
// key of the dialog; the keys that stop or quit send their signal, as the
// terminal would): one that ends the program then ends it as it would have;
// one that stops it (SIGTSTP, SIGTTIN, SIGTTOU) stops it, and when it goes
// on (SIGCONT, also after a stop it could not catch) in the foreground the
// terminal is made raw again and the dialog drawn again. A signal the
// program was started with ignored, or that something else handles, stays
// as it was.
termios settingsBeforeRaw{};
volatile sig_atomic_t rawByUs = 0; // the terminal has the raw settings, made by the dialog
volatile sig_atomic_t wentOn = 0;  // set when the program went on after a stop

// What raw mode changes: keys one at a time, unechoed, the signal keys
// off.
constexpr tcflag_t kRawOff = ICANON | ECHO | ISIG;

termios RawFrom(termios t)
{
    t.c_lflag &= static_cast<tcflag_t>(~kRawOff);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// Whether settings are raw in what raw mode changes (a shell that took the
// terminal during a stop has set its own line modes).
bool IsRaw(const termios &t)
{
    return (t.c_lflag & kRawOff) == 0 && t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0;
}

// Gives the terminal back what raw mode changed, when the terminal is still
// raw: a shell that took the terminal during a stop keeps its own settings,
// and anything else changed meanwhile (stty from elsewhere) stays. Safe in a
// signal handler.
void GiveBackSettings()
{
    termios now;
    if (rawByUs && tcgetattr(STDIN_FILENO, &now) == 0 && IsRaw(now)) {
        now.c_lflag = (now.c_lflag & ~kRawOff) | (settingsBeforeRaw.c_lflag & kRawOff);
        now.c_cc[VMIN] = settingsBeforeRaw.c_cc[VMIN];
        now.c_cc[VTIME] = settingsBeforeRaw.c_cc[VTIME];
        tcsetattr(STDIN_FILENO, TCSANOW, &now);
    }
    rawByUs = 0;
}

// Whether another process group has the terminal (a terminal that is not
// the program's own has none it can tell).
bool InTheBackground()
{
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground > 0 && foreground != getpgrp();
}

void GiveBackSettingsAndEnd(int sig)
{
    GiveBackSettings();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Makes the terminal raw again, and has the dialog drawn again, when the
// program has the terminal (in the foreground). Settings found there that
// are not the dialog's raw ones (set by the shell or the person during a
// stop) are the ones given back at the end. In the background it would
// change the settings and the screen under the shell: there it reads on,
// which stops it until it is brought to the foreground, when SIGCONT comes
// again.
void MakeRawIfInForeground(bool drawAgain = true)
{
    if (InTheBackground())
        return;
    termios now;
    if (tcgetattr(STDIN_FILENO, &now) == 0) {
        if (!IsRaw(now))
            settingsBeforeRaw = now;
        rawByUs = 1; // from before the change, so that a signal meanwhile gives the settings back
        const termios raw = RawFrom(now);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    if (drawAgain)
        wentOn = 1;
}

// Runs with every signal held, SIGCONT too: a SIGCONT that came while the
// settings were given back means going on, so the stop is not made; one
// that comes later drops the stop not yet taken, as the system does.
void GiveBackSettingsAndStop(int sig)
{
    const int savedErrno = errno;
    GiveBackSettings();
    sigset_t pending;
    if (sigpending(&pending) != 0 || !sigismember(&pending, SIGCONT)) {
        struct sigaction stop {}, self {};
        stop.sa_handler = SIG_DFL;
        sigaction(sig, &stop, &self);
        raise(sig); // held: waits for the unblocking
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        sigprocmask(SIG_UNBLOCK, &only, nullptr); // stopped here until SIGCONT
        sigprocmask(SIG_BLOCK, &only, nullptr);
        sigaction(sig, &self, nullptr);
        // Stopped and gone on, the program finds SIGCONT waiting, held.
        // Without it no stop was made (the system does not stop a group
        // that no shell can go on with): the screen is as it was, and the
        // terminal is only made raw again.
        if (sigpending(&pending) == 0 && !sigismember(&pending, SIGCONT)) {
            MakeRawIfInForeground(false);
            errno = savedErrno;
            return;
        }
    }
    MakeRawIfInForeground();
    errno = savedErrno;
}

void MakeRawAgain(int)
{
    const int savedErrno = errno;
    MakeRawIfInForeground();
    errno = savedErrno;
}

void EndTheWait(int) {}

// What the dialog does with a signal: nothing for those it cannot catch or
// that do nothing by default.
void (*HandlerFor(int sig))(int)
{
    switch (sig) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH: return nullptr;
    case SIGCONT: return MakeRawAgain;
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: return GiveBackSettingsAndStop;
    default: return GiveBackSettingsAndEnd;
    }
}

// Holds the signals that stop the program or have it go on, for as long as
// it lives: what it draws, and a look at whether it went on followed by
// the wait for a key, are not cut in two by a stop.
class HoldStops {
public:
    HoldStops()
    {
        sigset_t stops;
        sigemptyset(&stops);
        for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT})
            sigaddset(&stops, sig);
        sigprocmask(SIG_BLOCK, &stops, &before_);
    }
    ~HoldStops() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    HoldStops(const HoldStops &) = delete;
    HoldStops &operator=(const HoldStops &) = delete;
    // The mask from before, to wait with.
    const sigset_t &Before() const { return before_; }

private:
    sigset_t before_;
};

struct sigaction actionsBeforeRaw[NSIG];
bool caught[NSIG];

// A program that changes the terminal from the background is stopped until
// it is brought to the foreground; the dialog is stopped the same way
// before it reads the terminal's settings (read in the background they are
// the shell's, and making them raw changes the shell's terminal). Waiting
// for the terminal's output to drain is such a change that changes
// nothing: the system itself tells the background, and stops it (SIGTTOU)
// in the same step. A group that no shell can go on with, or one that
// ignores the stop, is not stopped, and the dialog goes on at once.
void WaitForTheForeground()
{
    for (;;) {
        struct sigaction note {}, before {};
        note.sa_handler = EndTheWait; // without SA_RESTART: the wait ends when the program goes on
        sigemptyset(&note.sa_mask);
        if (sigaction(SIGCONT, &note, &before) != 0)
            return;
        const int drained = tcdrain(STDIN_FILENO);
        const int error = errno;
        sigaction(SIGCONT, &before, nullptr);
        if (drained == 0 || error != EINTR)
            return; // in the foreground, or not to be stopped
    }
}

// Keeps the terminal's settings (a copy in *now); false when they cannot
// be read.
bool KeepSettings(termios *now)
{
    if (tcgetattr(STDIN_FILENO, &settingsBeforeRaw) != 0)
        return false;
    *now = settingsBeforeRaw;
    return true;
}

// Catches the signals above.
void CatchSignals()
{
    rawByUs = 0;
    wentOn = 0;
    for (int sig = 1; sig < NSIG; ++sig) {
        caught[sig] = false;
        void (*handler)(int) = HandlerFor(sig);
        struct sigaction current {};
        if (!handler || sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = handler;
        sigfillset(&action.sa_mask);
        caught[sig] = sigaction(sig, &action, &actionsBeforeRaw[sig]) == 0;
    }
}

// Gives back the settings and then the signals' actions, with every signal
// held meanwhile: one that came between the two would find the terminal
// raw, or be caught with the settings already given back.
void GiveBackSettingsAndSignals()
{
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    GiveBackSettings();
    for (int sig = 1; sig < NSIG; ++sig)
        if (caught[sig])
            sigaction(sig, &actionsBeforeRaw[sig], nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Whether a key is the terminal's control character `index` as its
// settings before raw mode had it (one that is switched off is no key).
bool IsTerminalsKey(int key, int index)
{
    const cc_t c = settingsBeforeRaw.c_cc[index];
    return key > 0 && c != _POSIX_VDISABLE && key == c;
}

// The signal a key sends at the terminal as its settings before raw mode
// had them (Ctrl-Z stops, Ctrl-\\ quits), or 0. Ctrl-C is the dialog's
// Cancel.
int SignalOfKey(int key)
{
    if (!(settingsBeforeRaw.c_lflag & ISIG))
        return 0;
    if (IsTerminalsKey(key, VSUSP))
        return SIGTSTP;
    if (IsTerminalsKey(key, VQUIT))
        return SIGQUIT;
    return 0;
}

// Whether a key is the terminal's interrupt or end-of-file key as its
// settings before raw mode had them (stty intr, stty eof), which cancel as
// Ctrl-C and Ctrl-D do.
bool IsTerminalsCancelKey(int key)
{
    return ((settingsBeforeRaw.c_lflag & ISIG) && IsTerminalsKey(key, VINTR)) ||
           ((settingsBeforeRaw.c_lflag & ICANON) && IsTerminalsKey(key, VEOF));
}

bool Clickable(const Control &c)
{
    return c.className == "Button" && c.kind != ControlKind::GroupBox && c.visible;
}

// The controls a person can pick by number, in template order, numbered
// from 1.
std::vector<const Control *> Numbered(const Dialog &d)
{
    std::vector<const Control *> out;
    for (const Control &c : d.controls)
        if (Clickable(c))
            out.push_back(&c);
    return out;
}

// The control whose text reads plain (without its access-key marker, in any
// case), among those of a kind.
const Control *ByText(const Dialog &d, const std::string &plain, bool (*kind)(ControlKind))
{
    auto lower = [](std::string s) {
        for (char &ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    for (const Control &c : d.controls)
        if (kind(c.kind) && lower(standin::PlainText(c.text)) == lower(plain))
            return &c;
    return nullptr;
}

bool IsCheckBox(ControlKind k) { return k == ControlKind::AutoCheckBox || k == ControlKind::CheckBox; }
bool IsRadio(ControlKind k)
{
    return k == ControlKind::AutoRadioButton || k == ControlKind::RadioButton;
}

class FromFlags : public standin::DialogResponder {
public:
    explicit FromFlags(const DialogAnswer &a) : answer_(a) {}

    void Opened(const Dialog &d) override
    {
        plan_.clear();
        bool missing = false;
        auto select = [&](const char *text, bool (*kind)(ControlKind)) {
            const Control *c = ByText(d, text, kind);
            if (!c) {
                std::fprintf(stderr, "vantrel: the dialog \"%s\" has no control \"%s\"\n",
                             d.caption.c_str(), text);
                missing = true;
            } else if (c->check != BST_CHECKED) {
                plan_.push_back(UserAction::ClickOn(c->id));
            }
        };
        if (answer_.scene)
            select("create scene entries", IsCheckBox);
        if (answer_.add)
            select("add to library", IsRadio);
        // A dialog that cannot be answered as asked is cancelled rather than
        // confirmed with other choices.
        plan_.push_back(UserAction::ClickOn(answer_.cancel || missing ? IDCANCEL : IDOK));
    }

    std::optional<UserAction> Next(const Dialog &) override
    {
        if (plan_.empty())
            return std::nullopt;
        UserAction a = plan_.front();
        plan_.pop_front();
        return a;
    }

private:
    DialogAnswer answer_;
    std::deque<UserAction> plan_;
};

// One line of the drawing, filled at columns.
struct Line {
    std::string text;   // what is shown
    size_t width = 0;   // its width in columns (escapes take none)

    void Put(size_t col, const std::string &s, size_t w)
    {
        // Text that would overlap what the line holds goes after it.
        if (width > 0 && col <= width)
            col = width + 1;
        if (col > width) {
            text.append(col - width, ' ');
            width = col;
        }
        text += s;
        width += w;
    }
};

// A control's text with its access-key letter underlined, and its width.
std::pair<std::string, size_t> Label(const std::string &text, bool underline)
{
    if (!underline)
        return {text, text.size()};
    std::string out;
    size_t width = 0;
    bool marked = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            const char next = text[++i];
            if (next != '&' && !marked) {
                out += "\x1b[4m";
                out += next;
                out += "\x1b[24m";
                marked = true;
            } else {
                out += next;
            }
            ++width;
            continue;
        }
        if (text[i] == '&')
            continue;
        out += text[i];
        ++width;
    }
    return {out, width};
}

// Dialog units across per terminal column: about one average character of
// the dialog's font.
constexpr int UNITS_PER_COLUMN = 4;

class AtTerminal : public standin::DialogResponder {
public:
    AtTerminal()
    {
        out_ = std::fopen("/dev/tty", "w");
        if (!out_)
            out_ = stderr;
    }
    ~AtTerminal() override
    {
        LeaveRaw();
        if (out_ && out_ != stderr)
            std::fclose(out_);
    }

    void Opened(const Dialog &) override { drawnRows_ = 0; }

    std::optional<UserAction> Next(const Dialog &d) override
    {
        // Keys are read one at a time, unechoed, from before the dialog is
        // drawn until the person closes it.
        EnterRaw();
        Draw(d);
        for (;;) {
            const int key = ReadKey();
            if (key == KEY_WENT_ON) {
                // Drawn afresh below what the shell printed meanwhile.
                drawnRows_ = 0;
                Draw(d);
                continue;
            }
            if (const int sig = SignalOfKey(key)) {
                // As the terminal does: the keys typed after it are dropped,
                // and the signal goes to the whole group.
                if (!(settingsBeforeRaw.c_lflag & NOFLSH))
                    tcflush(STDIN_FILENO, TCIFLUSH);
                kill(0, sig);
                continue;
            }
            std::optional<UserAction> a =
                IsTerminalsCancelKey(key) ? UserAction::PressEscape() : KeyAction(d, key);
            if (!a)
                continue;
            const bool ok = a->kind == UserAction::Kind::Enter ||
                            (a->kind == UserAction::Kind::Click && a->id == IDOK);
            const bool cancel = a->kind == UserAction::Kind::Escape ||
                                (a->kind == UserAction::Kind::Click && a->id == IDCANCEL);
            if (ok || cancel) {
                const HoldStops whole;
                std::fputs(ok ? "OK\n" : "Cancel\n", out_);
                std::fflush(out_);
                drawnRows_ = 0;
                LeaveRaw();
            }
            return a;
        }
    }

private:
    void EnterRaw()
    {
        if (raw_)
            return;
        WaitForTheForeground();
        // From reading the settings to making them raw, no stop comes
        // between: settings read before a stop would be made raw after it.
        const HoldStops held;
        termios t;
        if (!KeepSettings(&t))
            return;
        t = RawFrom(t);
        CatchSignals();
        rawByUs = 1; // from before the change, so that a signal meanwhile gives the settings back
        raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
        if (!raw_)
            GiveBackSettingsAndSignals();
    }

    void LeaveRaw()
    {
        if (raw_)
            GiveBackSettingsAndSignals();
        raw_ = false;
    }

    // Draws the dialog, over the last drawing when there is one. A line
    // wider than the terminal takes more than one row, and the next drawing
    // goes up over all of them. On a terminal with fewer rows than the
    // drawing, the rows gone up off the screen cannot be reached again: a
    // drawing over the last goes up to the top row at most and leaves out
    // the lines that would not fit below it, so that it is drawn over
    // itself there too (the first drawing is whole).
    void Draw(const Dialog &d)
    {
        const std::string drawing = DrawDialog(d, true);
        const HoldStops whole;
        if (wentOn) {
            // Went on since the last look: this drawing is the fresh one.
            wentOn = 0;
            drawnRows_ = 0;
        }
        const winsize window = Window();
        const size_t columns = window.ws_col;
        struct ShownLine { // a line of the drawing and the rows it takes
            std::string text;
            size_t width;
            int rows;
        };
        std::vector<ShownLine> lines;
        for (size_t start = 0; start < drawing.size();) {
            size_t end = drawing.find('\n', start);
            if (end == std::string::npos)
                end = drawing.size();
            ShownLine line{drawing.substr(start, end - start), 0, 1};
            line.width = ShownWidth(line.text);
            if (columns > 0 && line.width > columns)
                line.rows = static_cast<int>((line.width + columns - 1) / columns);
            lines.push_back(std::move(line));
            start = end + 1;
        }
        // The rows the screen shows above the cursor's own (a terminal that
        // tells no height is taken as high enough).
        const bool high = window.ws_row == 0;
        const int above = high ? drawnRows_ : window.ws_row - 1;
        size_t first = 0;
        const int up = std::min(drawnRows_, above);
        // From the start of the row (keys typed before the terminal was
        // raw were echoed on it).
        if (up > 0)
            std::fprintf(out_, "\x1b[%dA", up);
        std::fputc('\r', out_);
        if (drawnRows_ > 0 && !high) {
            int fit = 0;
            for (first = lines.size(); first > 0 && fit + lines[first - 1].rows <= above; --first)
                fit += lines[first - 1].rows;
            if (first == lines.size()) // the last line alone is more than the screen
                --first;
        }
        int rows = 0;
        for (size_t i = first; i < lines.size(); ++i) {
            // What the last drawing left after the line is erased, unless
            // the line fills its last row: the cursor then stands on its
            // last character, which the erase would take.
            const bool fillsItsRow = columns > 0 && lines[i].width > 0 && lines[i].width % columns == 0;
            std::fprintf(out_, fillsItsRow ? "%s\n" : "%s\x1b[K\n", lines[i].text.c_str());
            rows += lines[i].rows;
        }
        if (rows < up) // what is left below of the last drawing
            std::fputs("\x1b[J", out_);
        drawnRows_ = rows;
        std::fflush(out_);
    }

    // The terminal's size; 0 for what it does not tell.
    winsize Window() const
    {
        winsize size{};
        if (ioctl(fileno(out_), TIOCGWINSZ, &size) != 0)
            size = winsize{};
        return size;
    }

    // The columns a drawn line takes: its characters less the escape
    // sequences (the underlining of access keys).
    static size_t ShownWidth(const std::string &line)
    {
        size_t width = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                i += 2;
                while (i < line.size() && !std::isalpha(static_cast<unsigned char>(line[i])))
                    ++i;
                continue;
            }
            ++width;
        }
        return width;
    }

    // One key from standard input. An escape sequence (an arrow key) reads
    // as 0, a letter that comes at once after Escape (Alt and the letter, as
    // a terminal sends it) as the letter, the end of input as
    // KEY_END_OF_INPUT, a stop and going on as KEY_WENT_ON.
    static int ReadKey()
    {
        const int key = ReadByte(-1);
        if (key != KEY_ESCAPE)
            return key;
        // A lone Escape, or the start of a sequence whose next byte follows
        // at once: ESC [ parameters final, or ESC O letter.
        const int second = ReadByte(30);
        if (second < 0 || second == KEY_ESCAPE) // Escape pressed twice at once is Escape
            return KEY_ESCAPE;
        if (second == '[') {
            int b;
            do
                b = ReadByte(30);
            while (b >= 0 && !(b >= 0x40 && b <= 0x7E));
        } else if (second == 'O') {
            ReadByte(30);
        } else if (second < 128 && std::isalpha(second)) {
            return second;
        }
        return 0;
    }

    // A byte of standard input, waiting at most ms milliseconds (-1: as
    // long as it takes, also on input that does not block, and through
    // signals); -1 when none came, KEY_WENT_ON after a stop when waiting
    // as long as it takes.
    static int ReadByte(int ms)
    {
        if (ms >= 0) {
            // Held, so that a stop does not cut a key sequence short.
            const HoldStops held;
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (poll(&p, 1, ms) != 1 || !(p.revents & POLLIN))
                return -1;
            unsigned char ch = 0;
            return read(STDIN_FILENO, &ch, 1) == 1 ? ch : -1;
        }
        for (;;) {
            // In the background the program is stopped here until it is
            // brought back (see WaitForTheForeground), as a read would stop
            // it; the wait below would not.
            const bool drained = tcdrain(STDIN_FILENO) == 0;
            if (!drained && errno == EINTR)
                continue; // went on, perhaps still in the background
            const bool noForeground = !drained && errno == EIO; // a group no shell watches
            // Going on is looked at, the key waited for and read in one
            // step: a stop between them would leave the dialog undrawn, or
            // waiting for a key someone else took.
            const HoldStops held;
            if (wentOn) {
                wentOn = 0;
                return KEY_WENT_ON;
            }
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (ppoll(&p, 1, nullptr, &held.Before()) < 0) {
                if (errno == EINTR)
                    continue; // a signal: went on, perhaps
                return -1;
            }
            unsigned char ch = 0;
            const ssize_t n = read(STDIN_FILENO, &ch, 1);
            if (n == 1)
                return ch;
            if (n == 0)
                return -1;
            if (errno == EIO && !noForeground)
                continue; // read from the background: stopped at the top
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return -1;
        }
    }

    FILE *out_ = nullptr;
    int drawnRows_ = 0;
    bool raw_ = false;
};

} // namespace

std::shared_ptr<standin::DialogResponder> FlagResponder(const DialogAnswer &answer)
{
    return std::make_shared<FromFlags>(answer);
}

std::string DrawDialog(const Dialog &d, bool underline)
{
    const std::vector<const Control *> numbered = Numbered(d);
    std::map<const Control *, size_t> number;
    for (size_t i = 0; i < numbered.size(); ++i)
        number[numbered[i]] = i + 1;

    // Rows by the controls' vertical positions, in order; each row's
    // controls from left to right.
    std::vector<const Control *> order;
    for (const Control &c : d.controls)
        if (c.visible)
            order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](const Control *a, const Control *b) {
        return a->y != b->y ? a->y < b->y : a->x < b->x;
    });

    std::vector<Line> rows;
    int rowY = 0;
    for (const Control *c : order) {
        if (rows.empty() || c->y != rowY) {
            rows.emplace_back();
            rowY = c->y;
        }
        Line &row = rows.back();
        const size_t col = static_cast<size_t>(std::max(0, c->x / UNITS_PER_COLUMN));
        const size_t span = static_cast<size_t>(std::max(0, c->cx / UNITS_PER_COLUMN));
        auto [label, width] = Label(c->text, underline);
        std::string shown;
        size_t shownWidth = 0;
        switch (c->kind) {
        case ControlKind::Static: {
            size_t at = col;
            const uint32_t align = c->style & SS_TYPEMASK;
            if (align == SS_CENTER_STYLE && span > width)
                at = col + (span - width) / 2;
            else if (align == SS_RIGHT_STYLE && span > width)
                at = col + span - width;
            row.Put(at, label, width);
            continue;
        }
        case ControlKind::GroupBox: {
            shown = "- " + label + " ";
            shownWidth = width + 3;
            const size_t fill = span > shownWidth ? span - shownWidth : 1;
            shown.append(fill, '-');
            shownWidth += fill;
            break;
        }
        case ControlKind::CheckBox:
        case ControlKind::AutoCheckBox:
        case ControlKind::ThreeState:
        case ControlKind::AutoThreeState:
            shown = c->check == BST_CHECKED ? "[x] " : c->check == 2 ? "[-] " : "[ ] ";
            shown += label;
            shownWidth = 4 + width;
            break;
        case ControlKind::RadioButton:
        case ControlKind::AutoRadioButton:
            shown = std::string(c->check == BST_CHECKED ? "(*) " : "( ) ") + label;
            shownWidth = 4 + width;
            break;
        case ControlKind::DefPushButton:
            shown = "<" + label + ">";
            shownWidth = width + 2;
            break;
        default:
            shown = "[" + label + "]";
            shownWidth = width + 2;
            break;
        }
        if (number.count(c)) {
            const std::string n = std::to_string(number[c]) + " ";
            shown = n + shown;
            shownWidth += n.size();
        }
        row.Put(col, shown, shownWidth);
    }

    size_t inner = static_cast<size_t>(std::max(0, d.cx / UNITS_PER_COLUMN));
    inner = std::max(inner, d.caption.size() + 4);
    for (const Line &r : rows)
        inner = std::max(inner, r.width);

    std::string out = "+- " + d.caption + " ";
    out.append(inner + 2 - std::min(inner + 2, d.caption.size() + 3), '-');
    out += "+\n";
    for (const Line &r : rows)
        out += "| " + r.text + std::string(inner - r.width, ' ') + " |\n";
    out += "+" + std::string(inner + 2, '-') + "+\n";

    std::string keys;
    for (const Control *c : numbered)
        if (c->accessKey)
            keys += std::string(keys.empty() ? "" : ", ") + c->accessKey;
    out += "  ";
    if (!keys.empty())
        out += keys + " or ";
    out += "1-" + std::to_string(numbered.size()) + ": click   Enter: OK   Esc or q: Cancel\n";
    return out;
}

std::optional<UserAction> KeyAction(const Dialog &d, int key)
{
    if (key == '\r' || key == '\n')
        return UserAction::PressEnter();
    if (key == KEY_ESCAPE || key == KEY_END_OF_INPUT || key == 3 /* Ctrl-C */ ||
        key == 4 /* Ctrl-D */)
        return UserAction::PressEscape();
    if (key > 0 && key < 128 && std::isalpha(key)) {
        const char k = static_cast<char>(std::tolower(key));
        if (d.FindAccessKey(k))
            return UserAction::Key(k);
        if (k == 'q')
            return UserAction::PressEscape();
        return std::nullopt;
    }
    if (key >= '1' && key <= '9') {
        const std::vector<const Control *> numbered = Numbered(d);
        const size_t n = static_cast<size_t>(key - '0');
        if (n <= numbered.size())
            return UserAction::ClickOn(numbered[n - 1]->id);
    }
    return std::nullopt;
}

void InstallDialogResponder(const DialogAnswer &answer)
{
    const bool flags = answer.scene || answer.add || answer.cancel;
    if (flags)
        standin::SetDialogResponder(FlagResponder(answer));
    else if (isatty(STDIN_FILENO))
        standin::SetDialogResponder(std::make_shared<AtTerminal>());
    else
        standin::SetDialogResponder(nullptr); // the stand-in's own: Enter once
}

#endif
