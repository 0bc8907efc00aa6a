// The options dialog inside an import: what each answer does to the
// scene, the host's material library and the views, and imports without
// prompts before and after a confirmed dialog.

// Answered through the Win32 dialog stand-in, which exists only off Windows;
// tests/windows drives the real dialog in imports there.
#if !defined(_WIN32)
#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "builder/material_table.h"
#include "dialog_support.h"
#include "plugin/dialog.h"
#include "plugin/importer.h"
#include "standin/model.h"
#include "support/chunk_writer.h"
#include "support/fixtures.h"
#include "support/compiled_locales.h"

namespace {

using standin::UserAction;

class DialogImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::ResetUi();
        session = &standin::NewSession();
        ImportOptions = {0, 0};
        ModuleInstance = module.handle();
        // The library holds one material before the imports.
        vt::TempFile first(vt::NamesLibrary({"OLD"}));
        ASSERT_EQ(ImportFile(first.path().c_str(), session->Import(), session->Core(), 1), 1);
        ASSERT_EQ(Names(), (std::vector<std::string>{"OLD"}));
        session->redraws = 0;
    }
    void TearDown() override
    {
        ModuleInstance = nullptr;
        standin::ResetUi();
    }

    int Import(int suppressPrompts)
    {
        vt::TempFile file(vt::NamesLibrary({"A", "B", "C"}));
        return ImportFile(file.path().c_str(), session->Import(), session->Core(), suppressPrompts);
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (MtlBase *m : session->library)
            names.push_back(m->GetName().data());
        return names;
    }

    dlgtest::FakeModule module{dlgtest::CompiledRes()};
    standin::Session *session = nullptr;
};

struct PlaceCase {
    const char *name;
    std::vector<UserAction> answer;
    int result;
    std::vector<std::string> library;
    size_t spheres;
    int redraws;
};

std::ostream &operator<<(std::ostream &os, const PlaceCase &c) { return os << c.name; }

class DialogImportAnswer : public DialogImport, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(DialogImportAnswer, PlacesAsAnswered)
{
    const PlaceCase &c = GetParam();
    ImportOptions = {1, 1}; // what a Cancel must not bring into play
    standin::ScriptDialogs(c.answer);
    EXPECT_EQ(Import(0), c.result);
    EXPECT_EQ(Names(), c.library);
    EXPECT_EQ(session->scene.size(), c.spheres);
    EXPECT_EQ(session->redraws, c.redraws);
    // The materials read stay in the table whatever the answer.
    EXPECT_EQ(MaterialTableCount(), 3);
    EXPECT_EQ(standin::DialogRuns().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DialogImportAnswer,
    ::testing::Values(
        PlaceCase{"OkUntouchedReplacesTheLibraryWithoutSpheres",
                  {UserAction::PressEnter()},
                  1,
                  {"A", "B", "C"},
                  0,
                  1},
        PlaceCase{"AddToLibraryKeepsWhatItHeld",
                  {UserAction::ClickOn(1029), UserAction::PressEnter()},
                  1,
                  {"OLD", "A", "B", "C"},
                  0,
                  1},
        PlaceCase{"SceneEntriesMakeSpheres",
                  {UserAction::ClickOn(1034), UserAction::ClickOn(IDOK)},
                  1,
                  {"A", "B", "C"},
                  3,
                  1},
        PlaceCase{"CancelFailsAndPlacesNothing",
                  {UserAction::ClickOn(1029), UserAction::ClickOn(IDCANCEL)},
                  0,
                  {"OLD"},
                  0,
                  0},
        PlaceCase{"CloseBoxFailsAndPlacesNothing", {UserAction::PressCloseBox()}, 0, {"OLD"}, 0, 0}),
    [](const ::testing::TestParamInfo<PlaceCase> &p) { return std::string(p.param.name); });

// The import runs in the numeric locale named "English" (here one compiled
// for the test under that name) and leaves the user's own in force: the
// dialog is asked for inside the switch.
TEST_F(DialogImport, RunsInTheEnglishNumericLocale)
{
    if (!vt::CompiledLocales::SourcesInstalled())
        GTEST_SKIP() << "no locale sources (Debian: apt-get install locales)";
    const vt::CompiledLocales locales;
    ASSERT_TRUE(locales.Add("en_US", "English"));
    ASSERT_TRUE(locales.Add("de_DE", "de_DE.UTF-8"));
    struct RestoreEnvironment {
        ~RestoreEnvironment()
        {
            unsetenv("LOCPATH");
            unsetenv("LC_NUMERIC");
            if (all)
                setenv("LC_ALL", savedAll.c_str(), 1);
            std::setlocale(LC_NUMERIC, "C");
        }
        bool all = std::getenv("LC_ALL") != nullptr;
        std::string savedAll = all ? std::getenv("LC_ALL") : "";
    } restore;
    unsetenv("LC_ALL");
    setenv("LOCPATH", locales.Path().c_str(), 1);
    setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);

    standin::ScriptDialogs({UserAction::PressEnter()});
    EXPECT_EQ(Import(0), 1);
    ASSERT_EQ(standin::DialogRuns().size(), 1u);
    EXPECT_EQ(standin::DialogRuns()[0].numericLocale, "English");
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "de_DE.UTF-8");
}

TEST_F(DialogImport, CancelLeavesTheOptionsOfTheLastOk)
{
    standin::ScriptDialogs({UserAction::ClickOn(1034), UserAction::ClickOn(1029),
                            UserAction::PressEnter(), UserAction::ClickOn(1029),
                            UserAction::PressEscape()});
    ASSERT_EQ(Import(0), 1);
    ASSERT_EQ(Import(0), 0);
    EXPECT_EQ(ImportOptions.createSceneEntries, 1);
    EXPECT_EQ(ImportOptions.newLibrary, 0);
}

TEST_F(DialogImport, WithoutPromptsBeforeAnyDialogTheLoadValuesApply)
{
    auto script = standin::ScriptDialogs({UserAction::ClickOn(1034), UserAction::PressEnter()});
    ASSERT_EQ(Import(1), 1);
    EXPECT_TRUE(standin::DialogRuns().empty());
    EXPECT_EQ(script->Remaining(), 2u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"OLD", "A", "B", "C"}));
    EXPECT_TRUE(session->scene.empty());
}

TEST_F(DialogImport, WithoutPromptsAfterAConfirmedDialogItsChoicesApplyAgain)
{
    standin::ScriptDialogs({UserAction::ClickOn(1034), UserAction::PressEnter()});
    ASSERT_EQ(Import(0), 1);
    EXPECT_EQ(session->scene.size(), 3u);
    ASSERT_EQ(Import(1), 1);
    EXPECT_EQ(standin::DialogRuns().size(), 1u);
    EXPECT_EQ(session->scene.size(), 6u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"})) << "emptied again";
}

TEST_F(DialogImport, ADialogThatCannotBeShownFailsTheImportLikeCancel)
{
    ModuleInstance = nullptr;
    EXPECT_EQ(Import(0), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"OLD"}));
    EXPECT_TRUE(session->scene.empty());
    EXPECT_EQ(session->redraws, 0);
    EXPECT_EQ(standin::DialogRuns().back().result, -1);
}

// A file that cannot be opened, and one whose read fails, end the import
// before the dialog: none is shown, the answer waiting for it is not
// used, and nothing is placed.
TEST_F(DialogImport, AFailedReadShowsNoDialog)
{
    std::vector<uint8_t> cut = vt::NamesLibrary({"A", "B"});
    cut.resize(cut.size() - 3);
    vt::TempFile damaged(cut);
    for (const std::string &path : {std::string("/nonexistent/lib.mli"), damaged.path()}) {
        auto script = standin::ScriptDialogs({UserAction::ClickOn(1034), UserAction::PressEnter()});
        EXPECT_EQ(ImportFile(path.c_str(), session->Import(), session->Core(), 0), 0) << path;
        EXPECT_TRUE(standin::DialogRuns().empty()) << path;
        EXPECT_EQ(script->Remaining(), 2u) << path;
        EXPECT_EQ(Names(), (std::vector<std::string>{"OLD"})) << path;
        EXPECT_TRUE(session->scene.empty()) << path;
        EXPECT_EQ(session->redraws, 0) << path;
    }
}

} // namespace

#endif // !_WIN32
