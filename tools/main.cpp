// vantrel: the command-line host. It starts one host session, loads
// Vantrel.dli the way the host loads its plug-ins, runs imports through the
// module's importer and prints what the host received.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "standin/model.h"
#include "standin/ui.h"
#include "tools/chunks.h"
#include "tools/dialog_tty.h"
#include "tools/file_names.h"
#include "tools/module_loader.h"
#include "tools/output.h"

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <unistd.h>
#endif

namespace {

const char kUsage[] =
    "usage: vantrel import [options] FILE...\n"
    "       vantrel chunks FILE...\n"
    "       vantrel --help\n"
    "\n"
    "Imports AutoCAD Render material libraries (.mli) through Vantrel.dli into\n"
    "one host session and prints what the host received.\n"
    "\n"
    "chunks prints each file's chunk tree as the reader walks it (offset,\n"
    "identifier, length, name and value) and marks where the structure breaks.\n"
    "\n"
    "import options:\n"
    "  --json          print the host's state as JSON instead of a summary\n"
    "  --no-prompt     import without the options dialog (prompts suppressed)\n"
    "  --scene         answer the dialog with \"create scene entries\" checked\n"
    "  --add           answer the dialog with \"add to library\" selected\n"
    "  --cancel        answer the dialog with Cancel\n"
    "  --gamma G       switch the host's gamma correction on, display gamma G\n"
    "  --no-sxp        run a host without procedural (SXP) textures\n"
    "  --module PATH   load the plug-in from PATH (default: VANTREL_MODULE, else\n"
    "                  Vantrel.dli beside this program)\n"
    "  --gamma=G, --module=PATH  the same, each in one argument\n"
    "\n"
    "Without --scene, --add or --cancel the dialog is answered in the terminal when\n"
    "there is one, else with OK on its initial state.\n"
    "\n"
    "Exit status: 0 when every import succeeded (chunks: every structure is whole),\n"
    "1 when one failed (chunks: one breaks) or the output could not be written,\n"
    "2 for a usage error.\n";

int UsageError(const std::string &message)
{
    std::fprintf(stderr, "vantrel: %s\n(try 'vantrel --help')\n", message.c_str());
    return 2;
}

struct ImportCommand {
    bool json = false;
    bool noPrompt = false;
    DialogAnswer answer;
    standin::HostConfig config;
    std::string modulePath = DefaultModulePath();
    std::vector<std::string> files;
};

// The switches of `vantrel import`: one word each, with no value.
struct Switch {
    const char *name;
    void (*set)(ImportCommand &);
};
constexpr Switch kSwitches[] = {
    {"--json", [](ImportCommand &c) { c.json = true; }},
    {"--no-prompt", [](ImportCommand &c) { c.noPrompt = true; }},
    {"--scene", [](ImportCommand &c) { c.answer.scene = true; }},
    {"--add", [](ImportCommand &c) { c.answer.add = true; }},
    {"--cancel", [](ImportCommand &c) { c.answer.cancel = true; }},
    {"--no-sxp", [](ImportCommand &c) { c.config.sxpTextures = false; }},
};

// Parses the arguments after "import"; an empty string on success, else
// what is wrong.
std::string ParseImport(int argc, char **argv, ImportCommand &cmd)
{
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that takes a value may have it after '=' in the same
        // argument (--gamma=2.2), as well as in the next.
        const size_t eq = a.compare(0, 2, "--") == 0 ? a.find('=') : std::string::npos;
        const std::string option = a.substr(0, eq);
        const char *const attached = eq == std::string::npos ? nullptr : argv[i] + eq + 1;
        // The value of an option that takes one; null when it is missing.
        auto value = [&]() -> const char * { return attached ? attached : i + 1 < argc ? argv[++i] : nullptr; };
        const Switch *const sw = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                              [&](const Switch &w) { return option == w.name; });
        if (sw != std::end(kSwitches)) {
            if (attached)
                return option + " takes no value";
            sw->set(cmd);
        } else if (option == "--gamma") {
            const char *v = value();
            if (!v)
                return "--gamma needs a display gamma";
            char *end = nullptr;
            const double g = std::strtod(v, &end);
            // A number and nothing else (strtod passes over spaces before
            // one), checked as the float the host keeps: 1e-50 is above 0
            // as a double, 0 as a float.
            if (std::isspace(static_cast<unsigned char>(*v)) || end == v || *end ||
                !(static_cast<float>(g) > 0.0f && g <= 10.0))
                return "--gamma needs a number above 0 and at most 10, not '" + names::Shown(v) + "'";
            cmd.config.gammaOn = true;
            cmd.config.gamma = static_cast<float>(g);
        } else if (option == "--module") {
            const char *v = value();
            if (!v || !*v)
                return "--module needs a path";
            cmd.modulePath = v;
        } else if (a == "--")
            for (++i; i < argc; ++i)
                cmd.files.push_back(argv[i]);
        else if (a.size() > 1 && a[0] == '-')
            return "unknown option " + names::Shown(a);
        else
            cmd.files.push_back(a);
    }
    if (cmd.files.empty())
        return "import needs at least one FILE";
    // Without a dialog an answer to it would be dropped without a word.
    if (cmd.noPrompt && (cmd.answer.scene || cmd.answer.add || cmd.answer.cancel))
        return "--scene, --add and --cancel answer the options dialog, which --no-prompt leaves out";
    return {};
}

// The one-line message for a file whose import answered 0: the file could
// not be read, its read failed, or it was read and the import went no
// further (the options dialog cancelled or not shown, or the scene refused
// a sphere).
void ReportFailedImport(const std::string &file)
{
    const std::string shown = names::Shown(file);
    const char *name = shown.c_str();
    std::string reason;
    switch (chunks::ImportReadOf(file, &reason)) {
    case chunks::ImportRead::Unopenable:
        std::fprintf(stderr, "vantrel: %s: cannot open the file%s\n", name, reason.c_str());
        break;
    case chunks::ImportRead::Unreadable:
        std::fprintf(stderr, "vantrel: %s: cannot read the file%s\n", name, reason.c_str());
        break;
    case chunks::ImportRead::Reads:
        std::fprintf(stderr,
                     "vantrel: %s: the file was read, but the import did not finish (the options dialog was "
                     "cancelled or could not be shown, or the host could not place the materials)\n",
                     name);
        break;
    case chunks::ImportRead::Fails:
        std::fprintf(stderr, "vantrel: %s: the import failed%s; to see its chunks: vantrel chunks %s\n", name,
                     reason.c_str(), names::CommandArgument(file).c_str());
        break;
    case chunks::ImportRead::TooLarge:
    case chunks::ImportRead::OnceOnly: std::fprintf(stderr, "vantrel: %s: the import failed\n", name); break;
    }
}

int RunImport(int argc, char **argv)
{
    ImportCommand cmd;
    const std::string problem = ParseImport(argc, argv, cmd);
    if (!problem.empty())
        return UsageError(problem);

    standin::Session &session = standin::NewSession(cmd.config);
    InstallDialogResponder(cmd.answer);

    PluginModule module;
    if (!module.Load(cmd.modulePath)) {
        std::fprintf(stderr, "vantrel: %s\n", module.error().c_str());
        return 1;
    }
    ClassDesc *desc = module.LibClassDesc(0);
    if (!desc || desc->SuperClassID() != SCENE_IMPORT_CLASS_ID) {
        std::fprintf(stderr, "vantrel: %s offers no scene importer\n", names::Shown(cmd.modulePath).c_str());
        return 1;
    }

    std::vector<standin::ImportRun> runs;
    bool allOk = true;
    for (const std::string &file : cmd.files) {
        auto *importer = static_cast<SceneImport *>(desc->Create(FALSE));
        if (!importer) {
            std::fprintf(stderr, "vantrel: the module could not make an importer\n");
            return 1;
        }
        const int result = importer->DoImport(file.c_str(), session.Import(), session.Core(),
                                              cmd.noPrompt ? TRUE : FALSE);
        delete importer;
        runs.push_back({file, result});
        if (result != 1) {
            allOk = false;
            ReportFailedImport(file);
        } else if (const int first = chunks::FirstChunkNotALibrary(file); first >= 0) {
            std::fprintf(stderr,
                         "vantrel: %s: no material library: its first chunk is 0x%04X, not 0x3DAA, so the import "
                         "read nothing of it\n",
                         names::Shown(file).c_str(), static_cast<unsigned>(first));
        }
    }

    const standin::ConfirmedOptions options = standin::LastConfirmedOptions();
    errno = 0;
    const bool written = cmd.json ? standin::WriteStateJson(stdout, session, runs, options)
                                  : standin::WriteStateSummary(stdout, session, runs, options);
    if (!written)
        OutputFailedBecause(errno); // the writer's last write, which failed
    return OutputWritten(allOk ? 0 : 1);
}

bool IsHelp(const std::string &a) { return a == "--help" || a == "-h" || a == "help"; }
bool IsCommand(const std::string &a) { return a == "import" || a == "chunks"; }

// Whether a command's options ask for the help (before any "--").
bool AsksForHelp(int argc, char **argv)
{
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--")
            return false;
        if (a == "--help" || a == "-h")
            return true;
    }
    return false;
}

#if !defined(_WIN32)
// A standard stream the program was started without is held by /dev/null,
// open for reading only: what is written to it fails, as it would have, and
// no file the program opens (a library, the terminal) takes its number and
// receives the output meant for it.
void HoldClosedStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDONLY); // the lowest number free: fd
}
#endif

} // namespace

int main(int argc, char **argv)
{
#if !defined(_WIN32)
    HoldClosedStandardStreams();
#endif
    if (argc < 2)
        return UsageError("no command given");
    const std::string command = argv[1];
    if (IsHelp(command) || (IsCommand(command) && AsksForHelp(argc - 2, argv + 2))) {
        std::fputs(kUsage, stdout);
        return OutputWritten(0);
    }
    if (command == "import")
        return RunImport(argc - 2, argv + 2);
    if (command == "chunks")
        return chunks::RunChunksCommand(argc - 2, argv + 2);
    return UsageError("unknown command " + names::Shown(command));
}
