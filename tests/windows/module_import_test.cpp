// Imports through the built Vantrel.dli with its real options dialog, the
// way the host runs them: one loaded module, a series of imports, the
// dialog answered on its own thread. The options the module keeps show in
// what each import places: sample spheres (createSceneEntries) and a
// library emptied first or added to (newLibrary).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_driver.h"
#include "max.h"
#include "plugin/resource.h"
#include "standin/model.h"
#include "support/chunk_writer.h"
#include "support/fixtures.h"
#include "tools/module_loader.h"

namespace {

using wintest::Click;
using wintest::CloseBox;
using wintest::Enter;
using wintest::Escape;
using wintest::Step;

std::vector<std::string> Names(const std::vector<MtlBase *> &library)
{
    std::vector<std::string> out;
    for (MtlBase *m : library)
        out.push_back(m->GetName().data());
    return out;
}

std::vector<std::string> NodeNames(const standin::Session &s)
{
    std::vector<std::string> out;
    for (const standin::NodeState *n : s.scene)
        out.push_back(n->name);
    return out;
}

struct ImportStep {
    const char *what;
    const vt::TempFile *file;
    bool prompt;             // false: the host suppresses prompts
    std::vector<Step> steps; // how the dialog is answered
    int result;
    std::vector<std::string> library; // the library afterwards
    std::vector<std::string> scene;   // the scene afterwards
};

TEST(ModuleImport, TheRealDialogSetsWhatEveryLaterImportDoes)
{
    PluginModule module;
    ASSERT_TRUE(module.Load(wintest::ModulePath())) << module.error();
    standin::Session &session = standin::NewSession();

    const vt::TempFile a(vt::NamesLibrary({"A1", "A2"}));
    const vt::TempFile b(vt::NamesLibrary({"B1"}));
    const std::vector<ImportStep> series = {
        // Before any dialog: no spheres, the library is added to.
        {"no prompt at load", &a, false, {}, 1, {"A1", "A2"}, {}},
        {"OK untouched: a new library", &b, true, {Click(IDOK)}, 1, {"B1"}, {}},
        {"check box, add, Enter",
         &a,
         true,
         {Click(IDC_SCENE_ENTRIES), Click(IDC_ADD_TO_LIBRARY), Enter()},
         1,
         {"B1", "A1", "A2"},
         {"A1", "A2"}},
        {"Cancel after changes", &b, true, {Click(IDC_ADD_TO_LIBRARY), Click(IDCANCEL)}, 0,
         {"B1", "A1", "A2"}, {"A1", "A2"}},
        {"Escape", &b, true, {Escape()}, 0, {"B1", "A1", "A2"}, {"A1", "A2"}},
        {"close box", &b, true, {CloseBox()}, 0, {"B1", "A1", "A2"}, {"A1", "A2"}},
        // The last OK's choices, kept through the cancelled ones.
        {"no prompt after them", &b, false, {}, 1, {"B1", "A1", "A2", "B1"}, {"A1", "A2", "B1"}},
        {"check box then OK: new library with spheres", &a, true,
         {Click(IDC_SCENE_ENTRIES), Click(IDOK)}, 1, {"A1", "A2"}, {"A1", "A2", "B1", "A1", "A2"}},
    };

    ClassDesc *cd = module.LibClassDesc(0);
    ASSERT_NE(cd, nullptr);
    for (const ImportStep &s : series) {
        SCOPED_TRACE(s.what);
        auto *imp = static_cast<SceneImport *>(cd->Create(FALSE));
        ASSERT_NE(imp, nullptr);
        wintest::DialogSeen seen;
        const int result = wintest::RunDialog(s.steps, seen, [&] {
            return imp->DoImport(s.file->path().c_str(), session.Import(), session.Core(),
                                 s.prompt ? FALSE : TRUE);
        });
        delete imp;
        EXPECT_EQ(seen.found, s.prompt) << "the dialog shows exactly when prompts are allowed";
        EXPECT_FALSE(seen.forcedClosed);
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(Names(session.library), s.library);
        EXPECT_EQ(NodeNames(session), s.scene);
    }
    EXPECT_EQ(standin::AssertionFailures(), 0);
}

} // namespace
