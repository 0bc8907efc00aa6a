// The command-line host answering the options dialog: from its flags, with
// OK when nobody is there, and by a person at a terminal (a pseudo-terminal
// here), who sees the dialog drawn from the template's own texts.

// The command-line host answers the Win32 dialog stand-in, which exists only
// off Windows; there the system shows the dialog (tests/windows drives it).
#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "dialog_support.h"
#include "support/chunk_writer.h"
#include "support/cli_runner.h"

namespace {

const std::string kVantrel = std::string(VANTREL_BIN_DIR) + "/vantrel";

std::vector<uint8_t> Library()
{
    vt::ChunkWriter w;
    w.begin(0x3DAA);
    for (const char *name : {"RED", "GREEN"})
        w.begin(0xAFFF).name(name).end();
    w.end();
    return w.data();
}

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The "options" object of the JSON state, without spaces.
std::string Options(const std::string &json)
{
    const size_t at = json.find("\"options\"");
    if (at == std::string::npos)
        return "";
    const size_t open = json.find('{', at), close = json.find('}', at);
    std::string out;
    for (char c : json.substr(open, close - open + 1))
        if (c != ' ')
            out += c;
    return out;
}

struct FlagCase {
    const char *flags;
    int status;
    const char *options;
    size_t spheres;
};

class DialogFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(DialogFlags, AnswerTheDialog)
{
    vt::TempFile file(Library());
    const FlagCase &c = GetParam();
    // Standard input from the null device: no terminal.
    const vt::CliRun r = vt::Vantrel(std::string("import --json ") + c.flags + " " + file.path());
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(Options(r.out), c.options);
    size_t nodes = 0;
    for (size_t at = r.out.find("\"position\""); at != std::string::npos;
         at = r.out.find("\"position\"", at + 1))
        ++nodes;
    EXPECT_EQ(nodes, c.spheres);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, DialogFlags,
    ::testing::Values(FlagCase{"", 0, "{\"createSceneEntries\":0,\"newLibrary\":1}", 0},
                      FlagCase{"--scene", 0, "{\"createSceneEntries\":1,\"newLibrary\":1}", 2},
                      FlagCase{"--add", 0, "{\"createSceneEntries\":0,\"newLibrary\":0}", 0},
                      FlagCase{"--scene --add", 0, "{\"createSceneEntries\":1,\"newLibrary\":0}", 2},
                      FlagCase{"--scene --cancel", 1, "{\"createSceneEntries\":0,\"newLibrary\":0}", 0},
                      FlagCase{"--no-prompt", 0, "{\"createSceneEntries\":0,\"newLibrary\":0}", 0}));

// vantrel on a pseudo-terminal: what it draws there, and keys typed in it.
class Terminal {
public:
    // How the program starts: with SIGHUP ignored, so that a hang-up
    // reaches it as the end of its input; with its input set not to block;
    // without a standard output; as a job of a small shell of the test's
    // own, which can take the terminal from it and give it back (ToShell,
    // ToProgram), so that the program can be stopped and go on in the
    // background; as such a job started in the background, while the shell
    // keeps the terminal with its prompt's settings (no line editing, no
    // echo) until it brings the program to the foreground; with the
    // terminal's interrupt key set to Ctrl-X and its end-of-file key to
    // Ctrl-B (stty intr ^X eof ^B). The terminal is
    // `columns` wide and `rows` high (0 columns: it tells no size). Keys
    // `typedAhead` are typed before the program starts, and echoed.
    enum Start {
        kPlain = 0,
        kIgnoreHangUp = 1,
        kNonBlockingInput = 2,
        kNoOutput = 4,
        kAsAJob = 8,
        kInTheBackground = 16 | kAsAJob,
        kOtherKeys = 32,
    };

    explicit Terminal(const std::string &file, int start = kPlain, unsigned short columns = 0,
                      unsigned short rows = 24, const std::string &typedAhead = "")
    {
        char tmpl[] = "/tmp/vantrel-tty-XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd >= 0)
            close(fd);
        outPath_ = tmpl;
        int orders[2] = {-1, -1}, answers[2] = {-1, -1}, go[2] = {-1, -1};
        if ((start & kAsAJob) && (pipe(orders) != 0 || pipe(answers) != 0))
            return;
        if (pipe(go) != 0)
            return;
        winsize size{};
        size.ws_col = columns;
        size.ws_row = columns ? rows : 0;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            // Starts once the test has read the terminal's first settings.
            char ready;
            close(go[1]);
            if (read(go[0], &ready, 1) != 1)
                _exit(127);
            close(go[0]);
            const rlimit noCore{0, 0}; // a program ended by SIGQUIT leaves no core file behind
            setrlimit(RLIMIT_CORE, &noCore);
            // The JSON goes to a file; the terminal shows only the dialog.
            const int out = open(outPath_.c_str(), O_WRONLY | O_TRUNC);
            dup2(out, STDOUT_FILENO);
            close(out);
            if (start & kNoOutput)
                close(STDOUT_FILENO);
            if (start & kIgnoreHangUp)
                signal(SIGHUP, SIG_IGN);
            if (start & kOtherKeys) {
                termios t{};
                tcgetattr(STDIN_FILENO, &t);
                t.c_cc[VINTR] = 0x18;
                t.c_cc[VEOF] = 0x02;
                tcsetattr(STDIN_FILENO, TCSANOW, &t);
            }
            if (start & kNonBlockingInput)
                fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
            if (start & kAsAJob)
                RunAsAJob(file, orders[0], answers[1], (start & kInTheBackground) == kInTheBackground);
            execl(kVantrel.c_str(), "vantrel", "import", "--json", file.c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        close(go[0]);
        // The terminal's settings stay readable from here, whatever the
        // program does with them.
        if (pid_ > 0) {
            slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
            modesAtStart_ = LocalModes();
            Type(typedAhead);
            if (!typedAhead.empty())
                WaitFor(typedAhead); // echoed before the program starts
            (void)!write(go[1], "g", 1);
        }
        close(go[1]);
        if (start & kAsAJob) {
            close(orders[0]);
            close(answers[1]);
            orders_ = orders[1];
            answers_ = answers[0];
            if (pid_ > 0 && read(answers_, &program_, sizeof program_) != sizeof program_)
                program_ = -1;
        } else {
            program_ = pid_;
        }
    }

    // As a shell does: the terminal to the shell, and the stopped program
    // goes on in the background (bg); the terminal to the program, and it
    // goes on in the foreground (fg).
    void ToShell() const { (void)!write(orders_, "b", 1); }
    void ToProgram() const { (void)!write(orders_, "f", 1); }
    // The terminal's settings now become the shell's own, as after stty at
    // its prompt; answers once it has them.
    bool ShellTakesSettings() const
    {
        char done = 0;
        (void)!write(orders_, "k", 1);
        return read(answers_, &done, 1) == 1 && done == 'k';
    }

    // Whether the program is stopped, as a shell sees it (false after a
    // generous while).
    bool WaitForStop() const
    {
        char state = 0;
        (void)!write(orders_, "s", 1);
        return read(answers_, &state, 1) == 1 && state == 'T';
    }
    ~Terminal()
    {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
        if (slave_ >= 0)
            close(slave_);
        if (orders_ >= 0)
            close(orders_);
        if (answers_ >= 0)
            close(answers_);
        unlink(outPath_.c_str());
    }

    bool Started() const { return pid_ > 0; }

    // Reads what the program draws until text appears in it (escape
    // sequences removed); false if it does not within a generous while,
    // so that a broken program fails the test instead of hanging it.
    bool WaitFor(const std::string &text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Plain().find(text, seen_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 100) == 1) {
                char buf[1024];
                const ssize_t n = read(master_, buf, sizeof buf);
                if (n <= 0)
                    return Plain().find(text, seen_) != std::string::npos;
                screen_.append(buf, static_cast<size_t>(n));
            }
        }
        seen_ = Plain().find(text, seen_) + text.size();
        return true;
    }

    void Type(const std::string &keys) { (void)!write(master_, keys.data(), keys.size()); }

    // The terminal's line settings before the program started.
    tcflag_t ModesAtStart() const { return modesAtStart_; }

    // The terminal's line settings now (0 when they cannot be read).
    tcflag_t LocalModes() const
    {
        termios t{};
        return slave_ >= 0 && tcgetattr(slave_, &t) == 0 ? t.c_lflag : 0;
    }

    // Bytes typed that nobody has read yet.
    int PendingInput() const
    {
        int n = -1;
        return slave_ >= 0 && ioctl(slave_, FIONREAD, &n) == 0 ? n : -1;
    }

    // Sets the terminal's line settings from outside, as a shell does for
    // itself while a program it runs is stopped.
    void SetLocalModes(tcflag_t modes) const
    {
        termios t{};
        if (slave_ >= 0 && tcgetattr(slave_, &t) == 0) {
            t.c_lflag = modes;
            tcsetattr(slave_, TCSANOW, &t);
        }
    }

    // Whether the program is still running (neither ended nor stopped),
    // leaving its status to Wait.
    bool Running() const
    {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    void Signal(int sig) const
    {
        if (program_ > 0)
            kill(program_, sig);
    }

    // The terminal's other end closed, as when its window goes away.
    void HangUp()
    {
        close(master_);
        master_ = -1;
    }

    // Waits for the program to end; its exit status.
    int Wait()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int st = 0;
        while (waitpid(pid_, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) == 1) {
                char buf[1024];
                const ssize_t n = read(master_, buf, sizeof buf);
                if (n > 0)
                    screen_.append(buf, static_cast<size_t>(n));
            }
        }
        // What it wrote last may reach this end of the terminal after it
        // ended.
        for (pollfd p{master_, POLLIN, 0}; poll(&p, 1, 100) == 1;) {
            char buf[1024];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            screen_.append(buf, static_cast<size_t>(n));
        }
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        endedBy_ = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
        return status_;
    }

    // The signal that ended the program after Wait, or 0.
    int EndedBy() const { return endedBy_; }

    std::string Json() const { return ReadAll(outPath_); }

    // What the program wrote to the terminal, escapes and all.
    const std::string &Screen() const { return screen_; }

    // The screen's text without terminal escapes.
    std::string Plain() const { return WithoutEscapes(screen_); }

    // Text written to the terminal without its escapes and carriage returns.
    static std::string WithoutEscapes(const std::string &text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
                i += 2;
                while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i])))
                    ++i;
                continue;
            }
            if (text[i] != '\r')
                out += text[i];
        }
        return out;
    }

private:
    // The shell: runs the program in a process group of its own, with the
    // terminal or in the background, and answers the test's orders on
    // `orders` ('b', 'f', 's', 'k') until the program ends, then ends with
    // its status. It gives the terminal to the program with its own
    // settings (those it started with, or took with 'k'), as a shell does
    // once it has read the command.
    static void RunAsAJob(const std::string &file, int orders, int answers, bool inTheBackground)
    {
        signal(SIGTTOU, SIG_IGN); // takes the terminal back from the background
        termios own{};
        tcgetattr(STDIN_FILENO, &own);
        if (inTheBackground) {
            termios prompt = own;
            prompt.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            tcsetattr(STDIN_FILENO, TCSANOW, &prompt);
        }
        int go[2];
        if (pipe(go) != 0)
            _exit(127);
        const pid_t program = fork();
        if (program == 0) {
            char ready;
            close(go[1]);
            if (read(go[0], &ready, 1) != 1)
                _exit(127);
            signal(SIGTTOU, SIG_DFL);
            execl(kVantrel.c_str(), "vantrel", "import", "--json", file.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        setpgid(program, program);
        if (!inTheBackground)
            tcsetpgrp(STDIN_FILENO, program);
        (void)!write(go[1], "g", 1);
        (void)!write(answers, &program, sizeof program);
        fcntl(orders, F_SETFL, O_NONBLOCK);
        bool stopped = false;
        for (;;) {
            int st = 0;
            const pid_t w = waitpid(program, &st, WNOHANG | WUNTRACED);
            if (w == program && !WIFSTOPPED(st))
                _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
            if (w == program)
                stopped = true;
            char order;
            if (read(orders, &order, 1) == 1) {
                if (order == 'b') {
                    tcsetpgrp(STDIN_FILENO, getpgrp());
                    stopped = false;
                    kill(-program, SIGCONT);
                } else if (order == 'f') {
                    tcsetattr(STDIN_FILENO, TCSANOW, &own);
                    tcsetpgrp(STDIN_FILENO, program);
                    stopped = false;
                    kill(-program, SIGCONT);
                } else if (order == 'k') {
                    tcgetattr(STDIN_FILENO, &own);
                    (void)!write(answers, "k", 1);
                } else if (order == 's') {
                    for (int i = 0; i < 3000 && !stopped; ++i) {
                        if (waitpid(program, &st, WUNTRACED | WNOHANG) == program && WIFSTOPPED(st))
                            stopped = true;
                        else
                            usleep(10000);
                    }
                    (void)!write(answers, stopped ? "T" : "R", 1);
                }
            }
            usleep(5000);
        }
    }

    pid_t pid_ = -1;
    pid_t program_ = -1;
    int orders_ = -1;
    int answers_ = -1;
    int master_ = -1;
    int slave_ = -1;
    int status_ = -1;
    int endedBy_ = 0;
    tcflag_t modesAtStart_ = 0;
    std::string outPath_;
    std::string screen_;
    size_t seen_ = 0;
};

// The end of a drawing: the key hint is its last line. Waiting for the
// hint's text alone can stop before the rest of its line has come.
const char *const kDrawingEnd = "Esc or q: Cancel\n";

// The program started on the terminal and drew the dialog.
::testing::AssertionResult ShowsTheDialog(Terminal &tty)
{
    if (!tty.Started())
        return ::testing::AssertionFailure() << "the program did not start";
    if (!tty.WaitFor(kDrawingEnd))
        return ::testing::AssertionFailure() << "no dialog drawn:\n" << tty.Plain();
    return ::testing::AssertionSuccess();
}

// The texts of dialog 104 as compiled, without access-key markers.
std::vector<std::string> TemplateTexts()
{
    std::vector<std::string> texts;
    const std::vector<standin::Resource> res = dlgtest::CompiledResources();
    const standin::Resource *r = standin::FindResourceEntry(
        res, standin::ResId::Ordinal(standin::RES_TYPE_DIALOG), standin::ResId::Ordinal(104));
    standin::DialogTemplate t;
    if (r && standin::ParseDialogTemplate(r->data.data(), r->data.size(), t)) {
        texts.push_back(t.title);
        for (const auto &item : t.items)
            texts.push_back(standin::PlainText(item.title.name));
    }
    return texts;
}

TEST(DialogAtTerminal, ShowsTheTemplatesTextsAndTakesAccessKeysAndEnter)
{
    vt::TempFile file(Library());
    Terminal tty(file.path());
    ASSERT_TRUE(ShowsTheDialog(tty));
    const std::string first = tty.Plain();
    const std::vector<std::string> texts = TemplateTexts();
    ASSERT_EQ(texts.size(), 12u);
    for (const std::string &t : texts)
        EXPECT_NE(first.find(t), std::string::npos) << "\"" << t << "\" not shown in\n" << first;
    EXPECT_NE(first.find("[ ] create scene entries"), std::string::npos) << first;
    EXPECT_NE(first.find("( ) add to library"), std::string::npos) << first;
    EXPECT_NE(first.find("(*) create new library"), std::string::npos) << first;
    // The centred labels (one span each, 25 columns from the third) sit in
    // the middle of their span; the first is wider than it and starts with it.
    EXPECT_NE(first.find("|  Version 3.0 Jul 11th, 1999  |\n"
                         "|    by Vantrel developers     |\n"
                         "|    www.vantrel.example/      |\n"
                         "|      plugins/mli.html        |\n"),
              std::string::npos)
        << first;

    tty.Type("s");
    ASSERT_TRUE(tty.WaitFor("[x] create scene entries")) << tty.Plain();
    tty.Type("l");
    ASSERT_TRUE(tty.WaitFor("(*) add to library")) << tty.Plain();
    tty.Type("\r");
    EXPECT_EQ(tty.Wait(), 0) << tty.Plain();
    EXPECT_EQ(Options(tty.Json()), "{\"createSceneEntries\":1,\"newLibrary\":0}");
}

// On a terminal narrower than some of its lines, the dialog drawn again
// after a key goes up over every row the last drawing took, the rows of
// its wrapped lines too, so that it is drawn over itself.
TEST(DialogAtTerminal, OnANarrowTerminalItIsDrawnOverItself)
{
    constexpr unsigned short kColumns = 40;
    vt::TempFile file(Library());
    Terminal tty(file.path(), Terminal::kPlain, kColumns);
    ASSERT_TRUE(ShowsTheDialog(tty));
    const std::string first = tty.Plain();
    int lines = 0, rows = 0;
    for (size_t start = 0, end; (end = first.find('\n', start)) != std::string::npos; start = end + 1) {
        const size_t width = end - start;
        ++lines;
        rows += width > kColumns ? static_cast<int>((width + kColumns - 1) / kColumns) : 1;
    }
    ASSERT_GT(rows, lines) << "no line of the dialog is wider than the terminal:\n" << first;
    const size_t drawn = tty.Screen().size();
    tty.Type("1");
    ASSERT_TRUE(tty.WaitFor("[x] create scene entries")) << tty.Plain();
    const std::string after = tty.Screen().substr(drawn);
    std::smatch up;
    ASSERT_TRUE(std::regex_search(after, up, std::regex("\x1b\\[([0-9]+)A"))) << after;
    EXPECT_EQ(std::stoi(up[1].str()), rows) << "the first drawing took " << rows << " rows";
    tty.Type("\r");
    EXPECT_EQ(tty.Wait(), 0) << tty.Plain();
}

// On a terminal with fewer rows than the dialog, the rows gone up off the
// screen cannot be reached: each drawing after a key goes up to the top row
// and draws there the dialog's last lines, as many as fit above the cursor.
TEST(DialogAtTerminal, OnAShortTerminalItIsDrawnOverItselfThere)
{
    constexpr unsigned short kRows = 10;
    vt::TempFile file(Library());
    Terminal tty(file.path(), Terminal::kPlain, 80, kRows);
    ASSERT_TRUE(ShowsTheDialog(tty));
    const std::string first = tty.Plain();
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = first.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(first.substr(start, end - start));
    ASSERT_GT(lines.size(), kRows - 1u) << first;
    std::string last; // the lines that fit above the cursor
    for (size_t i = lines.size() - (kRows - 1); i < lines.size(); ++i)
        last += lines[i] + "\n";
    for (const char *key : {"1", "1"}) {
        const size_t drawn = tty.Screen().size();
        tty.Type(key);
        ASSERT_TRUE(tty.WaitFor(kDrawingEnd)) << tty.Plain();
        const std::string after = tty.Screen().substr(drawn);
        std::smatch up;
        ASSERT_TRUE(std::regex_search(after, up, std::regex("^\x1b\\[([0-9]+)A\r"))) << after;
        EXPECT_EQ(std::stoi(up[1].str()), kRows - 1);
        std::string plain = Terminal::WithoutEscapes(after.substr(up.length()));
        plain = std::regex_replace(plain, std::regex("\\[[ x]\\] create"), "[ ] create");
        EXPECT_EQ(plain, last);
    }
    tty.Type("\r");
    EXPECT_EQ(tty.Wait(), 0) << tty.Plain();
}

// A key typed before the dialog is drawn is echoed by the terminal; the
// drawing starts at the start of its row all the same (on a terminal as
// wide as the box, the box's top line pushed on by the echo would wrap and
// be left behind by the next drawing), and the key is taken.
TEST(DialogAtTerminal, AKeyTypedAheadIsTakenAndTheDrawingStartsItsRow)
{
    vt::TempFile file(Library());
    Terminal tty(file.path(), Terminal::kPlain, 80, 24, "s");
    ASSERT_TRUE(ShowsTheDialog(tty));
    EXPECT_TRUE(std::regex_search(tty.Screen(), std::regex("^s\r\\+- "))) << tty.Screen();
    ASSERT_TRUE(tty.WaitFor("[x] create scene entries")) << tty.Plain();
    tty.Type("\r");
    EXPECT_EQ(tty.Wait(), 0) << tty.Plain();
    EXPECT_EQ(Options(tty.Json()), "{\"createSceneEntries\":1,\"newLibrary\":1}");
}

// On a terminal as wide as the dialog's box, no erase follows a line of the
// box: the cursor stands on the line's last character, which the erase
// would take. Shorter lines are followed by one.
TEST(DialogAtTerminal, ALineAsWideAsTheTerminalKeepsItsLastCharacter)
{
    vt::TempFile file(Library());
    Terminal wide(file.path());
    ASSERT_TRUE(ShowsTheDialog(wide));
    const std::string plain = wide.Plain();
    const size_t box = plain.find('\n'); // the box's top line
    ASSERT_NE(box, std::string::npos) << plain;
    wide.Type("\x1b");
    EXPECT_EQ(wide.Wait(), 1);

    Terminal tty(file.path(), Terminal::kPlain, static_cast<unsigned short>(box));
    ASSERT_TRUE(ShowsTheDialog(tty));
    const std::string &screen = tty.Screen();
    EXPECT_EQ(screen.find("+\x1b[K"), std::string::npos) << screen; // the box's lines end with + or |
    EXPECT_EQ(screen.find("|\x1b[K"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Cancel\x1b[K"), std::string::npos) << screen; // the hint is longer, and wraps
    tty.Type("\x1b");
    EXPECT_EQ(tty.Wait(), 1);
}

// A number clicks its control; q, and Ctrl-C and Ctrl-D (the keys are read
// raw, so they reach the dialog as keys), cancel it as Escape does.
TEST(DialogAtTerminal, NumbersClickAndQCtrlCAndCtrlDCancel)
{
    vt::TempFile file(Library());
    for (const char *key : {"q", "\x03", "\x04"}) {
        Terminal tty(file.path());
        ASSERT_TRUE(ShowsTheDialog(tty));
        tty.Type("1");
        ASSERT_TRUE(tty.WaitFor("[x] create scene entries")) << tty.Plain();
        tty.Type(key);
        EXPECT_EQ(tty.Wait(), 1) << tty.Plain();
        EXPECT_EQ(tty.EndedBy(), 0);
        EXPECT_NE(tty.Plain().find("Cancel\n"), std::string::npos) << tty.Plain();
        EXPECT_EQ(Options(tty.Json()), "{\"createSceneEntries\":0,\"newLibrary\":0}");
    }
}

// The terminal's own interrupt and end-of-file keys, set to others than
// Ctrl-C and Ctrl-D, cancel as those do, and Ctrl-C and Ctrl-D still do.
TEST(DialogAtTerminal, TheTerminalsInterruptAndEndOfFileKeysCancel)
{
    vt::TempFile file(Library());
    for (const char *key : {"\x18", "\x02", "\x03", "\x04"}) {
        Terminal tty(file.path(), Terminal::kOtherKeys);
        ASSERT_TRUE(ShowsTheDialog(tty));
        tty.Type("1");
        ASSERT_TRUE(tty.WaitFor("[x] create scene entries")) << tty.Plain();
        tty.Type(key);
        EXPECT_EQ(tty.Wait(), 1) << tty.Plain();
        EXPECT_NE(tty.Plain().find("Cancel\n"), std::string::npos) << tty.Plain();
        EXPECT_EQ(Options(tty.Json()), "{\"createSceneEntries\":0,\"newLibrary\":0}");
    }
}

// The hint names the controls' numbers; the last of them is Cancel.
TEST(DialogAtTerminal, TheLastNumberIsCancel)
{
    vt::TempFile file(Library());
    Terminal tty(file.path());
    ASSERT_TRUE(tty.Started());
    ASSERT_TRUE(tty.WaitFor(": click")) << tty.Plain();
    const std::string screen = tty.Plain();
    const size_t hint = screen.rfind("1-", screen.find(": click"));
    ASSERT_NE(hint, std::string::npos) << screen;
    const std::string last = screen.substr(hint + 2, screen.find(": click") - hint - 2);
    ASSERT_EQ(last.size(), 1u) << screen;
    tty.Type(last);
    EXPECT_EQ(tty.Wait(), 1) << tty.Plain();
    EXPECT_NE(tty.Plain().find("Cancel\n"), std::string::npos) << tty.Plain();
}

// Escape pressed twice in quick succession cancels as once.
TEST(DialogAtTerminal, EscapeTwiceAtOnceCancels)
{
    vt::TempFile file(Library());
    Terminal tty(file.path());
    ASSERT_TRUE(ShowsTheDialog(tty));
    tty.Type("\x1b\x1b");
    EXPECT_EQ(tty.Wait(), 1) << tty.Plain();
    EXPECT_EQ(Options(tty.Json()), "{\"createSceneEntries\":0,\"newLibrary\":0}");
}

TEST(DialogAtTerminal, EscapeCancelsButAnArrowKeyDoesNothing)
{
    vt::TempFile file(Library());
    Terminal tty(file.path());
    ASSERT_TRUE(ShowsTheDialog(tty));
    tty.Type("\x1b[A"); // up arrow
    tty.Type("2");
    ASSERT_TRUE(tty.WaitFor("(*) add to library")) << tty.Plain();
    tty.Type("\x1b");
    EXPECT_EQ(tty.Wait(), 1) << tty.Plain();
}

// Alt and an access letter, which a terminal sends as Escape and the
// letter, is the letter, as in the window's dialog.
TEST(DialogAtTerminal, AltAndAnAccessLetterIsTheLetter)
{
    vt::TempFile file(Library());
    Terminal tty(file.path());
    ASSERT_TRUE(ShowsTheDialog(tty));
    tty.Type("\x1bs");
    ASSERT_TRUE(tty.WaitFor("[x] create scene entries")) << tty.Plain();
    tty.Type("\x1bL");
    ASSERT_TRUE(tty.WaitFor("(*) add to library")) << tty.Plain();
    tty.Type("\r");
    EXPECT_EQ(tty.Wait(), 0) << tty.Plain();
    EXPECT_EQ(Options(tty.Json()), "{\"createSceneEntries\":1,\"newLibrary\":0}");
}

// The terminal's settings that raw mode takes away.
constexpr tcflag_t kLineModes = ICANON | ECHO | ISIG;

// Ended from outside while it waits for a key, the program gives the
// terminal back the settings it found.
TEST(DialogAtTerminal, ASignalGivesTheTerminalBackItsSettings)
{
    vt::TempFile file(Library());
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGALRM, SIGUSR1, SIGPIPE, SIGPROF, SIGVTALRM, SIGPWR, SIGRTMIN + 2,
                    SIGRTMAX}) {
        Terminal tty(file.path());
        ASSERT_TRUE(tty.Started());
        ASSERT_EQ(tty.ModesAtStart() & kLineModes, kLineModes);
        ASSERT_TRUE(tty.WaitFor(kDrawingEnd)) << tty.Plain();
        EXPECT_EQ(tty.LocalModes() & kLineModes, 0u) << "keys are read raw";
        tty.Signal(sig);
        EXPECT_EQ(tty.Wait(), -1) << tty.Plain();
        EXPECT_EQ(tty.EndedBy(), sig);
        EXPECT_EQ(tty.LocalModes() & kLineModes, kLineModes) << "signal " << sig;
    }
}

// After the program went on: the dialog drawn again on a raw terminal.
void ExpectDrawnAgainRaw(Terminal &tty, const char *after)
{
    EXPECT_TRUE(tty.WaitFor(kDrawingEnd)) << "drawn again after " << after << "\n" << tty.Plain();
    EXPECT_EQ(tty.LocalModes() & kLineModes, 0u) << "raw again after " << after;
}

// Enter confirms the dialog, and the terminal has its line settings back.
void ExpectEnterConfirms(Terminal &tty)
{
    tty.Type("\r");
    EXPECT_EQ(tty.Wait(), 0) << tty.Plain();
    EXPECT_EQ(tty.LocalModes() & kLineModes, kLineModes);
}

// Ended from outside while stopped (SIGTERM, then SIGCONT to take it), the
// program leaves the terminal with the settings the shell has set.
void ExpectEndedWithTheShellsSettings(Terminal &tty)
{
    const tcflag_t shells = tty.LocalModes();
    tty.Signal(SIGTERM);
    tty.Signal(SIGCONT);
    EXPECT_EQ(tty.Wait(), 128 + SIGTERM) << tty.Plain();
    EXPECT_EQ(tty.LocalModes(), shells);
}

// Stopped from outside and then going on, the program makes the terminal
// raw again, whatever was done with it meanwhile, and draws the dialog
// again; a stop it is asked for (SIGTSTP) gives the settings back first.
TEST(DialogAtTerminal, AfterAStopTheDialogGoesOn)
{
    vt::TempFile file(Library());
    Terminal tty(file.path());
    ASSERT_TRUE(ShowsTheDialog(tty));
    const std::string first = tty.Plain();
    const long rows = std::count(first.begin(), first.end(), '\n');
    tty.Signal(SIGSTOP);
    tty.SetLocalModes(tty.LocalModes() | kLineModes);
    tty.Signal(SIGCONT);
    ExpectDrawnAgainRaw(tty, "SIGSTOP and SIGCONT");
    // Here no shell can go on with a stopped program, so the system does
    // not stop it for SIGTSTP: the program goes on at once, with the
    // terminal raw again and the dialog as it was on the screen, drawn
    // again only for the next key, over itself.
    const size_t drawn = tty.Screen().size();
    tty.Signal(SIGTSTP);
    tty.Type("1");
    ASSERT_TRUE(tty.WaitFor("[x] create scene entries")) << tty.Plain();
    ASSERT_TRUE(tty.WaitFor(kDrawingEnd)) << tty.Plain();
    const std::string after = tty.Screen().substr(drawn);
    EXPECT_EQ(after.find("Esc or q: Cancel"), after.rfind("Esc or q: Cancel")) << "drawn once:\n" << after;
    EXPECT_EQ(after.find("\x1b["), after.find("\x1b[" + std::to_string(rows) + "A")) << "over itself:\n" << after;
    EXPECT_EQ(tty.LocalModes() & kLineModes, 0u) << "raw again after SIGTSTP";
    ExpectEnterConfirms(tty);
}

// Stopped as a shell's job and sent on in the background, the program
// leaves the terminal to the shell with the settings it gave back; brought
// to the foreground, it makes the terminal raw and draws the dialog again.
TEST(DialogAtTerminal, InTheBackgroundTheTerminalIsLeftAlone)
{
    vt::TempFile file(Library());
    Terminal tty(file.path(), Terminal::kAsAJob);
    ASSERT_TRUE(ShowsTheDialog(tty));
    ASSERT_EQ(tty.LocalModes() & kLineModes, 0u) << "keys are read raw";
    tty.Signal(SIGTSTP);
    ASSERT_TRUE(tty.WaitForStop());
    EXPECT_EQ(tty.LocalModes() & kLineModes, kLineModes) << "given back for the stop";
    tty.ToShell();
    // In the background it reads the terminal and is stopped for that.
    ASSERT_TRUE(tty.WaitForStop());
    EXPECT_EQ(tty.LocalModes() & kLineModes, kLineModes) << "left to the shell";
    tty.ToProgram();
    ExpectDrawnAgainRaw(tty, "coming to the foreground");
    ExpectEnterConfirms(tty);
}

// Stopped from outside by any of the signals that stop a program, or by the
// key that stops it at the terminal, the program gives the terminal back
// first; brought to the foreground, it takes it again.
TEST(DialogAtTerminal, EveryStopGivesTheTerminalBack)
{
    vt::TempFile file(Library());
    const struct {
        const char *name;
        int sig;         // sent from outside, or
        const char *key; // typed
    } stops[] = {{"SIGTTIN", SIGTTIN, nullptr}, {"SIGTTOU", SIGTTOU, nullptr}, {"Ctrl-Z", 0, "\x1a"}};
    for (const auto &stop : stops) {
        Terminal tty(file.path(), Terminal::kAsAJob);
        ASSERT_TRUE(ShowsTheDialog(tty));
        if (stop.key)
            tty.Type(stop.key);
        else
            tty.Signal(stop.sig);
        ASSERT_TRUE(tty.WaitForStop()) << stop.name;
        EXPECT_EQ(tty.LocalModes() & kLineModes, kLineModes) << stop.name << ": given back for the stop";
        tty.ToProgram();
        ExpectDrawnAgainRaw(tty, stop.name);
        ExpectEnterConfirms(tty);
    }
}

// Started in the background, the program is stopped until it has the
// terminal, as a program reading it from there is; brought to the
// foreground, it takes the settings it finds there, makes the terminal raw
// and draws the dialog once.
TEST(DialogAtTerminal, StartedInTheBackgroundItWaitsForTheForeground)
{
    vt::TempFile file(Library());
    Terminal tty(file.path(), Terminal::kInTheBackground);
    ASSERT_TRUE(tty.Started());
    ASSERT_TRUE(tty.WaitForStop()) << tty.Plain();
    EXPECT_EQ(tty.LocalModes() & (ICANON | ECHO), 0u) << "the shell's prompt left alone";
    tty.ToProgram();
    ExpectDrawnAgainRaw(tty, "coming to the foreground");
    ExpectEnterConfirms(tty);
    const std::string screen = tty.Plain();
    const std::string keys = "Esc or q: Cancel";
    EXPECT_EQ(screen.find(keys), screen.rfind(keys)) << "drawn once\n" << screen;
}

// Ended while it is stopped in the background, the program leaves the
// terminal with the settings the shell has given it.
TEST(DialogAtTerminal, EndedInTheBackgroundItLeavesTheShellsSettings)
{
    vt::TempFile file(Library());
    Terminal tty(file.path(), Terminal::kAsAJob);
    ASSERT_TRUE(ShowsTheDialog(tty));
    tty.Signal(SIGTSTP);
    ASSERT_TRUE(tty.WaitForStop());
    tty.ToShell();
    ASSERT_TRUE(tty.WaitForStop());
    tty.SetLocalModes(tty.LocalModes() & ~static_cast<tcflag_t>(ICANON | ECHO));
    ExpectEndedWithTheShellsSettings(tty);
}

// The key that quits at the terminal (Ctrl-\\) ends the program by
// SIGQUIT, as it does any program there, with the settings given back.
TEST(DialogAtTerminal, TheQuitKeyEndsItWithTheSettingsGivenBack)
{
    vt::TempFile file(Library());
    Terminal tty(file.path());
    ASSERT_TRUE(ShowsTheDialog(tty));
    tty.Type("\x1c");
    EXPECT_EQ(tty.Wait(), -1) << tty.Plain();
    EXPECT_EQ(tty.EndedBy(), SIGQUIT);
    EXPECT_EQ(tty.LocalModes() & kLineModes, kLineModes);
}

// Stopped in a way it cannot catch (SIGSTOP), the program still has the
// terminal raw: a shell that leaves the settings as they are gets them back
// once the program finds itself in the background; one that set its own
// keeps them, also when it ends the program.
TEST(DialogAtTerminal, AfterAStopItCouldNotCatchTheShellsSettingsWin)
{
    vt::TempFile file(Library());
    {
        Terminal tty(file.path(), Terminal::kAsAJob);
        ASSERT_TRUE(ShowsTheDialog(tty));
        tty.Signal(SIGSTOP);
        ASSERT_TRUE(tty.WaitForStop());
        tty.ToShell();
        ASSERT_TRUE(tty.WaitForStop()) << "stopped in the background";
        EXPECT_EQ(tty.LocalModes() & kLineModes, kLineModes) << "given back to a shell that kept them raw";
        tty.ToProgram();
        ExpectDrawnAgainRaw(tty, "coming to the foreground");
        ExpectEnterConfirms(tty);
    }
    {
        Terminal tty(file.path(), Terminal::kAsAJob);
        ASSERT_TRUE(ShowsTheDialog(tty));
        tty.Signal(SIGSTOP);
        ASSERT_TRUE(tty.WaitForStop());
        tty.SetLocalModes((tty.LocalModes() | kLineModes) & ~static_cast<tcflag_t>(ICANON | ECHO));
        ExpectEndedWithTheShellsSettings(tty);
    }
}

// Settings changed while the program was stopped (stty at the shell's
// prompt) are the ones it gives back at the end.
TEST(DialogAtTerminal, SettingsChangedDuringAStopAreKept)
{
    vt::TempFile file(Library());
    Terminal tty(file.path(), Terminal::kAsAJob);
    ASSERT_TRUE(ShowsTheDialog(tty));
    tty.Signal(SIGTSTP);
    ASSERT_TRUE(tty.WaitForStop());
    const tcflag_t changed = tty.LocalModes() ^ static_cast<tcflag_t>(IEXTEN | ECHOE);
    tty.SetLocalModes(changed);
    ASSERT_TRUE(tty.ShellTakesSettings());
    tty.ToProgram();
    ExpectDrawnAgainRaw(tty, "coming to the foreground");
    tty.Type("\r");
    EXPECT_EQ(tty.Wait(), 0) << tty.Plain();
    EXPECT_EQ(tty.LocalModes(), changed);
}

// A setting changed from elsewhere while the dialog waits (stty on the
// terminal from another) stays; what raw mode took is given back.
TEST(DialogAtTerminal, ASettingChangedFromElsewhereStays)
{
    vt::TempFile file(Library());
    Terminal tty(file.path());
    ASSERT_TRUE(ShowsTheDialog(tty));
    const tcflag_t before = tty.ModesAtStart();
    tty.SetLocalModes(tty.LocalModes() ^ static_cast<tcflag_t>(IEXTEN));
    tty.Type("\r");
    EXPECT_EQ(tty.Wait(), 0) << tty.Plain();
    EXPECT_EQ(tty.LocalModes(), before ^ static_cast<tcflag_t>(IEXTEN));
}

// Ctrl-Z drops what was typed after it, as the terminal does with its own
// stop key: those keys do not reach the shell.
TEST(DialogAtTerminal, CtrlZDropsTheKeysTypedAfterIt)
{
    vt::TempFile file(Library());
    Terminal tty(file.path(), Terminal::kAsAJob);
    ASSERT_TRUE(ShowsTheDialog(tty));
    tty.Type("\x1a" "fg\r");
    ASSERT_TRUE(tty.WaitForStop());
    EXPECT_EQ(tty.PendingInput(), 0);
    tty.ToProgram();
    ExpectDrawnAgainRaw(tty, "coming to the foreground");
    ExpectEnterConfirms(tty);
}

// Input that does not block is waited for, not taken for its end.
TEST(DialogAtTerminal, InputThatDoesNotBlockIsWaitedFor)
{
    vt::TempFile file(Library());
    Terminal tty(file.path(), Terminal::kNonBlockingInput);
    ASSERT_TRUE(ShowsTheDialog(tty));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(tty.Running()) << tty.Plain();
    tty.Type("\r");
    EXPECT_EQ(tty.Wait(), 0) << tty.Plain();
    EXPECT_EQ(Options(tty.Json()), "{\"createSceneEntries\":0,\"newLibrary\":1}");
}

// Started without a standard output, the program writes its output
// nowhere and says it could not: the terminal it opened for the dialog
// does not take the place of the output.
TEST(DialogAtTerminal, WithoutAnOutputTheTerminalGetsNone)
{
    vt::TempFile file(Library());
    Terminal tty(file.path(), Terminal::kNoOutput);
    ASSERT_TRUE(ShowsTheDialog(tty));
    tty.Type("\r");
    EXPECT_EQ(tty.Wait(), 1) << tty.Plain();
    EXPECT_EQ(tty.Plain().find("\"imports\""), std::string::npos) << tty.Plain();
    EXPECT_NE(tty.Plain().find("vantrel: the output could not be written"), std::string::npos) << tty.Plain();
}

// A hang-up that the program ignores ends its input, which cancels the
// dialog.
TEST(DialogAtTerminal, AHangUpItIgnoresCancels)
{
    vt::TempFile file(Library());
    Terminal tty(file.path(), Terminal::kIgnoreHangUp);
    ASSERT_TRUE(ShowsTheDialog(tty));
    tty.HangUp();
    EXPECT_EQ(tty.Wait(), 1);
    EXPECT_EQ(tty.EndedBy(), 0);
    EXPECT_EQ(Options(tty.Json()), "{\"createSceneEntries\":0,\"newLibrary\":0}");
}

} // namespace

#endif // !_WIN32
