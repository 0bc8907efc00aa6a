// The command-line host as a person runs it: commands, exit statuses,
// messages and the JSON it prints.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <direct.h>
#else
#  include <link.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "support/chunk_writer.h"
#include "support/cli_runner.h"
#include "support/compiled_locales.h"
#include "support/fixtures.h"

namespace {

using vt::CliRun;
using vt::Vantrel;

// The smallest useful library: one material RED with diffuse 255, 0, 0.
std::vector<uint8_t> Red()
{
    vt::ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).name("RED").color(0xA020, 255, 0, 0).end().end();
    return w.data();
}

TEST(Cli, UsageErrorsExitWithTwo)
{
    for (const char *args : {"", "frobnicate", "import", "import --bogus x.mli", "import --gamma",
                             "import --gamma abc x.mli", "import --gamma 1e-50 x.mli", "import --module",
                             "import --module \"\" x.mli",
                             "import --no-prompt --scene x.mli", "import --add --no-prompt x.mli",
                             "import --no-prompt --cancel x.mli", "import --gamma 2.2x x.mli",
                             "import --gamma 0 x.mli", "import --gamma 10.5 x.mli", "import -x x.mli",
                             "import --gamma \" 2\" x.mli", "import --gamma \"2 \" x.mli", "import --gamma= x.mli",
                             "import --gamma=0 x.mli", "import --module= x.mli", "import --json=1 x.mli"}) {
        const CliRun r = Vantrel(args, true);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("vantrel: "), std::string::npos) << args;
    }
}

// A switch given a value after '=' is named, not called unknown.
TEST(Cli, ASwitchGivenAValueIsRefusedByName)
{
    for (const std::string flag : {"--json", "--no-prompt", "--scene", "--add", "--cancel", "--no-sxp"}) {
        const CliRun r = Vantrel("import " + flag + "=1 x.mli", true);
        EXPECT_EQ(r.status, 2) << flag;
        EXPECT_EQ(r.out, "vantrel: " + flag + " takes no value\n(try 'vantrel --help')\n") << flag;
    }
}

#if !defined(_WIN32)
// An option, a value or a command is shown as a file's name is: one with
// control bytes in it (a glob can give one) escaped, so that the message
// stays one line and sends the terminal nothing.
TEST(Cli, AnArgumentWithControlBytesIsShownEscaped)
{
    for (const std::string command : {"import", "chunks"}) {
        const CliRun r = Vantrel(command + " \"$(printf '%b' '-x\\033[31m\\t')\" x.mli", true);
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_EQ(r.out, "vantrel: unknown option \"-x\\x1B[31m\\t\"\n(try 'vantrel --help')\n") << command;
    }
    const CliRun r = Vantrel("import --gamma \"$(printf '%b' '2\\033')\" x.mli", true);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out.find("\033"), std::string::npos) << r.out;
    const CliRun command = Vantrel("\"$(printf '%b' 'x\\nb\\033[31m')\" x.mli", true);
    EXPECT_EQ(command.status, 2);
    EXPECT_EQ(command.out, "vantrel: unknown command \"x\\nb\\x1B[31m\"\n(try 'vantrel --help')\n");
}
#endif

// What only looks like a usage error: the largest gamma, a file named "-",
// a file after "--" that starts with "-", a module setting left empty.
TEST(Cli, ArgumentsAtTheEdgeOfTheOptions)
{
    vt::TempFile lib(Red());
    const struct {
        std::string args, environment;
        int status;
        std::string message;
    } cases[] = {
        {"import --no-prompt --gamma 10 " + lib.path(), "", 0, ""},
        {"import --no-prompt -- " + lib.path(), "", 0, ""},
        {"import --no-prompt -- -x.mli", "", 1, "vantrel: -x.mli: cannot open the file: No such file or directory\n"},
        {"import --no-prompt -", "", 1, "vantrel: -: cannot open the file: No such file or directory\n"},
#if !defined(_WIN32)
        {"import --no-prompt " + lib.path(), "VANTREL_MODULE=", 0, ""},
#endif
    };
    for (const auto &c : cases) {
        const CliRun r = Vantrel(c.args, true, c.environment);
        EXPECT_EQ(r.status, c.status) << c.environment << " " << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
}

#if !defined(_WIN32)
// With no terminal and no answer given, every file's dialog is answered
// with OK, not only the first one's. (On Windows the dialog is the
// system's own, for a person to answer.)
TEST(Cli, EveryDialogOfARunIsAnswered)
{
    vt::TempFile a(Red()), b(Red());
    const CliRun r = Vantrel("import --json " + a.path() + " " + b.path(), true);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"result\": 1}, {\"file\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"result\": 0"), std::string::npos) << r.out;
}
#endif

// The help, asked for alone or among a command's options (but not as a
// file after "--").
TEST(Cli, HelpExitsWithZero)
{
    for (const char *args : {"--help", "-h", "help", "import --help", "import --json -h x.mli", "chunks x.mli --help"}) {
        const CliRun r = Vantrel(args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_NE(r.out.find("usage: vantrel import"), std::string::npos) << args;
    }
    // It fits a terminal of 80 columns, none of its lines wrapped there.
    std::istringstream lines(Vantrel("--help").out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    const CliRun file = Vantrel("import --no-prompt -- --help");
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.out.find("usage:"), std::string::npos);
}

// The message says why, in the system's words.
TEST(Cli, AMissingFileFailsWithAOneLineMessage)
{
    const CliRun r = Vantrel("import --no-prompt /nonexistent/lib.mli", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("vantrel: /nonexistent/lib.mli: cannot open the file: No such file or directory\n"), std::string::npos)
        << r.out;
}

// A file that opens but is no file (a folder), and a file that reads but
// whose import went no further (the dialog cancelled), each get their own
// message, not a pointer to the file's chunks.
TEST(Cli, AFailedImportSaysWhereItStopped)
{
    vt::TempFile lib(Red());
    const struct {
        std::string args, message;
    } cases[] = {
#if defined(_WIN32)
        {"import --no-prompt .", "vantrel: .: cannot open the file: "},
#else
        {"import --no-prompt .", "vantrel: .: cannot read the file: Is a directory\n"},
#endif
        {"import --cancel " + lib.path(), "vantrel: " + lib.path() +
                                             ": the file was read, but the import did not finish (the options "
                                             "dialog was cancelled or could not be shown, or the host could not "
                                             "place the materials)\n"},
    };
    for (const auto &c : cases) {
        const CliRun r = Vantrel(c.args, true);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_EQ(r.out.find("vantrel chunks"), std::string::npos) << r.out;
    }
}

#if defined(_WIN32)
// A module named without a folder is the file of that name in the current
// folder, even when the program's own folder has one of the same name: here
// a damaged Vantrel.dli in another folder is refused, not the build's loaded.
TEST(Cli, AModuleNamedAloneIsTheFileInTheCurrentFolder)
{
    vt::TempFile lib(Red());
    std::string folder;
    {
        vt::TempFile name({}, "");
        folder = name.path();
    }
    ASSERT_EQ(_mkdir(folder.c_str()), 0) << folder;
    const std::string module = folder + "\\Vantrel.dli";
    std::FILE *f = std::fopen(module.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a module", f);
    std::fclose(f);
    const CliRun r = vt::RunCommand("cd /d \"" + folder + "\" && \"" + VANTREL_BIN_DIR +
                                    "/vantrel\" import --no-prompt --module Vantrel.dli " + lib.path() + " <NUL 2>&1");
    std::remove(module.c_str());
    _rmdir(folder.c_str());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("vantrel: cannot load Vantrel.dli"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"RED\""), std::string::npos) << r.out;
}
#endif

// A file whose first chunk is no material library imports nothing, and
// succeeds; the command says why nothing came of it. A library says
// nothing, empty or not.
TEST(Cli, AFileThatIsNoLibraryIsNamedAsSuch)
{
    vt::ChunkWriter project;
    project.begin(0x4D4D).begin(0xAFFF).name("RED").end().end();
    vt::ChunkWriter empty;
    empty.empty(0x3DAA);
    const struct {
        std::vector<uint8_t> bytes;
        std::string note;
    } cases[] = {
        {project.data(),
         ": no material library: its first chunk is 0x4D4D, not 0x3DAA, so the import read nothing of it\n"},
        {{'#', ' ', 'V', 'a', 'n', 't', 'r', 'e', 'l', '\n'},
         ": no material library: its first chunk is 0x2023, not 0x3DAA"},
        {Red(), ""},
        {empty.data(), ""},
    };
    for (const auto &c : cases) {
        vt::TempFile file(c.bytes);
        const CliRun r = Vantrel("import --no-prompt " + file.path(), true);
        EXPECT_EQ(r.status, 0) << r.out;
        if (c.note.empty())
            EXPECT_EQ(r.out.find("vantrel: "), std::string::npos) << r.out;
        else
            EXPECT_NE(r.out.find("vantrel: " + file.path() + c.note), std::string::npos) << r.out;
    }
}

// Without procedural textures in the host, an SXP map gets no texture;
// with them, a Tex3D with its data.
TEST(Cli, NoSxpRunsAHostWithoutProceduralTextures)
{
    vt::ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).name("S").begin(0xA200).strChunk(0xA300, "MARBLE.SXP").end();
    w.begin(0xA320).u32(4).u32(7).end().end().end();
    vt::TempFile lib(w.data());
    const CliRun with = Vantrel("import --json --no-prompt " + lib.path());
    const CliRun without = Vantrel("import --json --no-prompt --no-sxp " + lib.path());
    ASSERT_EQ(with.status, 0) << with.out;
    ASSERT_EQ(without.status, 0) << without.out;
    EXPECT_NE(with.out.find("\"class\": \"Tex3D\""), std::string::npos) << with.out;
    EXPECT_NE(with.out.find("\"size\": 8"), std::string::npos) << with.out;
    EXPECT_EQ(without.out.find("Tex3D"), std::string::npos) << without.out;
    EXPECT_NE(without.out.find("\"texture\": null"), std::string::npos) << without.out;
}

TEST(Cli, AMissingModuleIsNamed)
{
    vt::TempFile lib(Red());
    const CliRun r = Vantrel("import --no-prompt --module /nonexistent/Vantrel.dli " + lib.path(), true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot load /nonexistent/Vantrel.dli"), std::string::npos) << r.out;
    // Named once, though the system's loader names the file in its reason too.
    EXPECT_EQ(r.out.find("Vantrel.dli", r.out.find("Vantrel.dli") + 1), std::string::npos) << r.out;
    EXPECT_EQ(Vantrel("import --no-prompt --module=/nonexistent/Vantrel.dli " + lib.path(), true).out, r.out);
}

#if !defined(_WIN32)
// A module path's control bytes reach the terminal escaped, as a file's do.
TEST(Cli, AModulePathWithControlsIsShownEscaped)
{
    vt::TempFile lib(Red());
    const CliRun r = Vantrel("import --no-prompt --module '/nonexistent/a\x1B[31m.dli' " + lib.path(), true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("vantrel: cannot load \"/nonexistent/a\\x1B[31m.dli\": "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
}
#endif

#if !defined(_WIN32)
// A module named without a folder is the file of that name in the current
// folder: the module of this build from its own folder, and no library of
// the system's search path (the C library is on it, not in that folder).
TEST(Cli, AModuleNamedAloneIsTheFileInTheCurrentFolder)
{
    vt::TempFile lib(Red());
    const struct {
        const char *module;
        int status;
        const char *message;
    } cases[] = {
        {"Vantrel.dli", 0, "\"RED\""},
        {"libc.so.6", 1, "vantrel: cannot load libc.so.6: "},
    };
    for (const auto &c : cases) {
        const std::string cmd = std::string("cd \"") + VANTREL_BIN_DIR + "\" && ./vantrel import --no-prompt --module " +
                                c.module + " " + lib.path() + " </dev/null 2>&1";
        const CliRun r = vt::RunCommand(cmd);
        EXPECT_EQ(r.status, c.status) << c.module << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.module << "\n" << r.out;
    }
}

// A module cut short (a copy broken off) is refused with a reason: the
// platform's loader would map its missing pages and end the process.
TEST(Cli, AModuleCutShortIsRefused)
{
    vt::TempFile lib(Red());
    const std::string module = std::string(VANTREL_BIN_DIR) + "/Vantrel.dli";
    std::FILE *f = std::fopen(module.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> start(8192);
    start.resize(std::fread(start.data(), 1, start.size(), f));
    std::fclose(f);
    ASSERT_EQ(start.size(), 8192u);
    // Inside the file header, inside the program headers, inside the first
    // loadable segment.
    for (const std::ptrdiff_t size : {40, 100, 8192}) {
        vt::TempFile cut(std::vector<uint8_t>(start.begin(), start.begin() + size));
        const CliRun r = Vantrel("import --no-prompt --module " + cut.path() + " " + lib.path(), true);
        EXPECT_EQ(r.status, 1) << size << "\n" << r.out;
        EXPECT_NE(r.out.find("vantrel: cannot load " + cut.path() + ": "), std::string::npos) << size << "\n" << r.out;
        EXPECT_EQ(r.out.find("\"RED\""), std::string::npos) << size << "\n" << r.out;
    }
    vt::TempFile cut(start);
    const CliRun r = Vantrel("import --no-prompt --module " + cut.path() + " " + lib.path(), true);
    EXPECT_NE(r.out.find(": the file is cut short or damaged: it holds 8192 bytes, its headers reach byte "),
              std::string::npos)
        << r.out;
}

// A whole module whose program headers are placed at an offset no file
// reaches (the sum with their size wraps past the largest offset).
TEST(Cli, AModuleWithADamagedHeaderIsRefused)
{
    vt::TempFile lib(Red());
    const std::string module = std::string(VANTREL_BIN_DIR) + "/Vantrel.dli";
    std::FILE *f = std::fopen(module.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) != 0;)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    ElfW(Ehdr) header;
    ASSERT_GE(bytes.size(), sizeof header);
    std::memcpy(&header, bytes.data(), sizeof header);
    header.e_phoff = static_cast<decltype(header.e_phoff)>(-8);
    std::memcpy(bytes.data(), &header, sizeof header);
    vt::TempFile damaged(bytes);
    const CliRun r = Vantrel("import --no-prompt --module " + damaged.path() + " " + lib.path(), true);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("vantrel: cannot load " + damaged.path() + ": the file is cut short or damaged: it holds " +
                         std::to_string(bytes.size()) + " bytes, its headers reach past the largest offset\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\"RED\""), std::string::npos) << r.out;
}

// A shared library that loads but is no plug-in: the host's own.
TEST(Cli, ALibraryWithoutTheExportsIsRefused)
{
    vt::TempFile lib(Red());
    const std::string host = std::string(VANTREL_BIN_DIR) + "/libvantrelhost.so";
    const CliRun r = Vantrel("import --no-prompt --module " + host + " " + lib.path(), true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("libvantrelhost.so is not a plug-in module: it lacks the exports LibDescription, "
                         "LibNumberClasses, LibClassDesc, LibVersion, CanAutoDefer\n"),
              std::string::npos)
        << r.out;
}
#endif

TEST(Cli, JsonShowsWhatTheHostReceived)
{
    vt::TempFile lib(Red());
    const CliRun r = Vantrel("import --json --no-prompt " + lib.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"imports\""), std::string::npos);
    EXPECT_NE(r.out.find("\"result\": 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\": \"RED\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"library\": [0]"), std::string::npos) << r.out;
}

TEST(Cli, TheSmallestUsefulFileGivesOneRedMaterial)
{
    const std::vector<uint8_t> bytes = {
        0xAA, 0x3D, 0x25, 0x00, 0x00, 0x00, 0xFF, 0xAF, 0x1F, 0x00, 0x00, 0x00, 0x00,
        0xA0, 0x0A, 0x00, 0x00, 0x00, 0x52, 0x45, 0x44, 0x00, 0x20, 0xA0, 0x0F, 0x00,
        0x00, 0x00, 0x11, 0x00, 0x09, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00};
    ASSERT_EQ(bytes, Red());
    vt::TempFile lib(bytes);
    const CliRun r = Vantrel("import --json --no-prompt " + lib.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(
                  R"({"id": 0, "class": "StdMat2", "name": "RED", "shading": 1, "ambient": [0, 0, 0], )"
                  R"("diffuse": [1, 0, 0], "filter": [1, 0, 0], "specular": [0, 0, 0], "shininess": 0.5, )"
                  R"("shinStrength": 0.71, "opacity": 1, "falloff": 0, "falloffOut": 1, "selfIllum": 0, )"
                  R"("wireSize": 1, "faceMap": 0, "soften": 0, "wire": 0, "twoSided": 0, )"
                  R"("transparencyType": 2, "wireUnits": 0})"),
              std::string::npos)
        << r.out;
}

TEST(Cli, GammaCorrectsByteColoursThroughTheHostTable)
{
    vt::ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).name("G").color(0xA010, 128, 64, 0).end().end();
    vt::TempFile lib(w.data());
    // Display gamma 2.2: 128 -> round(65535 * (128/255)^(1/2.2)) = 47909, upper byte 187;
    // 64 -> 34961, upper byte 136.
    const CliRun r = Vantrel("import --json --no-prompt --gamma 2.2 " + lib.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(R"("ambient": [0.73333335, 0.53333336, 0])"), std::string::npos) << r.out;
    // The value may follow '=' instead.
    EXPECT_EQ(Vantrel("import --json --no-prompt --gamma=2.2 " + lib.path()).out, r.out);
}

TEST(Cli, OneFailedImportAmongSeveralExitsWithOne)
{
    vt::TempFile good(Red());
    std::vector<uint8_t> cut = Red();
    cut.resize(cut.size() - 2);
    vt::TempFile bad(cut);
    const CliRun r = Vantrel("import --json --no-prompt " + good.path() + " " + bad.path(), true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(bad.path() + ": the import failed"), std::string::npos) << r.out;
}

#if !defined(_WIN32)
// The import leaves the user's own numeric locale in force; the summary and
// the JSON are written the same in a locale whose decimal mark is a comma
// as in the "C" locale. The locale is compiled for the test from the
// system's locale sources (Debian: the locales package).
TEST(Cli, OutputIsTheSameInALocaleWithADecimalComma)
{
    if (!vt::CompiledLocales::SourcesInstalled())
        GTEST_SKIP() << "no locale sources (Debian: apt-get install locales)";
    const vt::CompiledLocales locales;
    ASSERT_TRUE(locales.Add("de_DE", "de_DE.UTF-8"));
    const std::string comma = "LOCPATH=" + locales.Path() + " LC_ALL=de_DE.UTF-8";

    // The locale is in force for a program that asks for the user's own.
    ASSERT_EQ(vt::RunCommand(comma + " /usr/bin/printf %.1f 0.5").out, "0,5");

    vt::ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).name("RED").color(0xA010, 51, 8, 200).color(0xA020, 51, 8, 200).end().end();
    vt::TempFile lib(w.data());
    for (const char *form : {"import --no-prompt ", "import --no-prompt --json "}) {
        SCOPED_TRACE(form);
        const CliRun c = Vantrel(form + lib.path(), false, "LC_ALL=C");
        const CliRun de = Vantrel(form + lib.path(), false, comma);
        ASSERT_EQ(c.status, 0) << c.out;
        ASSERT_EQ(de.status, 0) << de.out;
        EXPECT_NE(c.out.find("0.03137"), std::string::npos) << c.out;
        EXPECT_EQ(c.out, de.out);
    }
}

// Output that cannot be written is a failure, with a message and the
// system's reason, for the JSON, the summary, the chunk tree and the help,
// whether the output fails at its end or on the way (a library whose
// report is megabytes). The chunk tree goes on to no file after the one
// whose report could not be written.
TEST(Cli, OutputThatCannotBeWrittenExitsWithOne)
{
    vt::TempFile lib(Red());
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i)
        names.push_back("entry " + std::to_string(i));
    vt::TempFile large(vt::NamesLibrary(names));
    const std::string expected = std::string("vantrel: the output could not be written: ") + std::strerror(ENOSPC) + "\n";
    for (const std::string &form :
         {"import --no-prompt --json " + lib.path(), "import --no-prompt " + lib.path(), "chunks " + lib.path(),
          "chunks " + lib.path() + " " + lib.path() + ".missing", "import --no-prompt --json " + large.path(),
          "import --no-prompt " + large.path(), "chunks " + large.path() + " " + lib.path(), std::string("--help")}) {
        const std::string cmd =
            std::string("\"") + VANTREL_BIN_DIR + "/vantrel\" " + form + " </dev/null 2>&1 >/dev/full";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string err;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            err.append(buf, n);
        const int st = pclose(p);
        ASSERT_TRUE(WIFEXITED(st)) << form;
        EXPECT_EQ(WEXITSTATUS(st), 1) << form;
        EXPECT_EQ(err, expected) << form;
    }
}

// A named pipe whose library breaks: the message comes without the file
// opened a second time, which would wait for ever for a writer that has
// gone. A pipe whose library is whole imports it.
TEST(Cli, ANamedPipeIsReadOnce)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel_pipe_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string pipe = dir + "/lib.mli";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        const char *bytes; // octal escapes for printf(1)
        int status;
        std::string message;
    } cases[] = {
        {"\\252\\075\\377\\000\\000\\000", 1, "vantrel: " + pipe + ": the import failed\n"},
        {"\\252\\075\\006\\000\\000\\000", 0, ""},
    };
    for (const auto &c : cases) {
        const std::string cmd = std::string("(printf '") + c.bytes + "' >" + pipe + " &); timeout 60 \"" +
                                VANTREL_BIN_DIR + "/vantrel\" import --no-prompt " + pipe + " </dev/null 2>&1 >/dev/null";
        const CliRun r = vt::RunCommand(cmd);
        EXPECT_EQ(r.status, c.status) << c.bytes;
        EXPECT_EQ(r.out, c.message) << c.bytes;
    }
    std::remove(pipe.c_str());
    rmdir(dir.c_str());
}
#endif

} // namespace
