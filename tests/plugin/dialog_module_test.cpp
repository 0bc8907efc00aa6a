// The way from the loaded module to its dialog: Vantrel.dli loaded as the
// host loads it, its instance handle (its base address) leading the
// stand-in to the resources the module carries, and an import through the
// module's importer answered in its options dialog.

// The stand-in finds the module's resources in its ELF note, off Windows
// only; tests/windows loads the real PE module there.
#if !defined(_WIN32)
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "dialog_support.h"
#include "plugapi.h"
#include "standin/model.h"
#include "support/chunk_writer.h"
#include "tools/module_loader.h"

namespace {

using standin::ResId;
using standin::Resource;
using standin::UserAction;

const std::string kModule = std::string(VANTREL_BIN_DIR) + "/Vantrel.dli";

class LoadedModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::ResetUi();
        ASSERT_TRUE(module.Load(kModule)) << module.error();
        Dl_info info{};
        ASSERT_NE(dladdr(reinterpret_cast<void *>(module.LibClassDesc), &info), 0);
        base = static_cast<HINSTANCE>(info.dli_fbase);
    }
    void TearDown() override { standin::ResetUi(); }

    PluginModule module;
    HINSTANCE base = nullptr;
};

TEST_F(LoadedModule, CarriesTheBytesOfTheCompiledResourceFile)
{
    std::vector<Resource> carried;
    ASSERT_TRUE(standin::ModuleResources(base, carried));
    const std::vector<Resource> compiled = dlgtest::CompiledResources();
    ASSERT_EQ(carried.size(), compiled.size());
    for (size_t i = 0; i < compiled.size(); ++i) {
        EXPECT_EQ(carried[i].type, compiled[i].type);
        EXPECT_EQ(carried[i].name, compiled[i].name);
        EXPECT_EQ(carried[i].language, compiled[i].language);
        EXPECT_EQ(carried[i].data, compiled[i].data);
    }
}

TEST_F(LoadedModule, OnlyItsBaseAddressIsItsInstanceHandle)
{
    std::vector<Resource> res;
    auto inside = reinterpret_cast<HINSTANCE>(reinterpret_cast<uintptr_t>(base) + 0x1000);
    EXPECT_FALSE(standin::ModuleResources(inside, res));
    EXPECT_FALSE(standin::ModuleResources(nullptr, res));
    // The test program itself is loaded too, and carries no resources.
    Dl_info self{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&dlgtest::CompiledRes), &self), 0);
    EXPECT_FALSE(standin::ModuleResources(static_cast<HINSTANCE>(self.dli_fbase), res));
}

INT_PTR CALLBACK EndAtOnce(HWND dlg, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        EndDialog(dlg, lParam);
    return 0;
}

TEST_F(LoadedModule, DialogBoxParamFindsDialog104ThroughTheHandle)
{
    EXPECT_EQ(DialogBoxParamA(base, MAKEINTRESOURCEA(104), standin::MainWindow(), EndAtOnce, 77), 77);
    const standin::DialogRun &run = standin::DialogRuns().back();
    EXPECT_EQ(run.instance, base);
    EXPECT_EQ(run.afterInit.caption, "Vantrel Import Plugin");
    EXPECT_EQ(run.afterInit.controls.size(), 11u);
    EXPECT_EQ(DialogBoxParamA(base, MAKEINTRESOURCEA(105), standin::MainWindow(), EndAtOnce, 77), -1);
}

std::vector<uint8_t> TwoMaterials()
{
    vt::ChunkWriter w;
    w.begin(0x3DAA);
    for (const char *name : {"ONE", "TWO"})
        w.begin(0xAFFF).name(name).end();
    w.end();
    return w.data();
}

TEST_F(LoadedModule, AnImportThroughTheModuleAsksItsOwnDialog)
{
    standin::Session &session = standin::NewSession();
    vt::TempFile file(TwoMaterials());
    auto script = standin::ScriptDialogs({UserAction::Key('s'), UserAction::Key('l'),
                                          UserAction::PressEnter(), UserAction::PressEscape()});
    auto *imp = static_cast<SceneImport *>(module.LibClassDesc(0)->Create(FALSE));
    ASSERT_NE(imp, nullptr);

    ASSERT_EQ(imp->DoImport(file.path().c_str(), session.Import(), session.Core(), FALSE), 1);
    const standin::DialogRun &first = standin::DialogRuns().back();
    EXPECT_EQ(first.instance, base);
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(session.scene.size(), 2u);
    EXPECT_EQ(session.library.size(), 2u);
    EXPECT_EQ(standin::LastConfirmedOptions().createSceneEntries, 1);
    EXPECT_EQ(standin::LastConfirmedOptions().newLibrary, 0);

    // Cancel: the import fails and nothing more is placed.
    EXPECT_EQ(imp->DoImport(file.path().c_str(), session.Import(), session.Core(), FALSE), 0);
    EXPECT_EQ(standin::DialogRuns().back().result, 0);
    EXPECT_EQ(session.scene.size(), 2u);
    EXPECT_EQ(session.library.size(), 2u);
    EXPECT_EQ(script->Remaining(), 0u);

    // Prompts suppressed: the module's confirmed options apply again.
    EXPECT_EQ(imp->DoImport(file.path().c_str(), session.Import(), session.Core(), TRUE), 1);
    EXPECT_EQ(standin::DialogRuns().size(), 2u) << "no dialog";
    EXPECT_EQ(session.scene.size(), 4u);
    EXPECT_EQ(session.library.size(), 4u);
    delete imp;
}

// The options a dialog confirmed live as long as the module: loaded again,
// it starts from its load values, and an import without prompts makes no
// spheres and adds to the library.
TEST_F(LoadedModule, LoadedAgainItForgetsTheConfirmedOptions)
{
    standin::Session &session = standin::NewSession();
    vt::TempFile file(TwoMaterials());
    auto import = [&](BOOL suppressPrompts) {
        auto *imp = static_cast<SceneImport *>(module.LibClassDesc(0)->Create(FALSE));
        const int result = imp ? imp->DoImport(file.path().c_str(), session.Import(), session.Core(), suppressPrompts) : -1;
        delete imp;
        return result;
    };
    auto script = standin::ScriptDialogs({UserAction::Key('s'), UserAction::PressEnter()});
    ASSERT_EQ(import(FALSE), 1);
    ASSERT_EQ(import(TRUE), 1); // the confirmed options again
    ASSERT_EQ(session.scene.size(), 4u);
    ASSERT_EQ(session.library.size(), 2u); // a new library each time

    module.Unload();
    ASSERT_TRUE(module.Load(kModule)) << module.error();
    EXPECT_EQ(import(TRUE), 1);
    EXPECT_EQ(session.scene.size(), 4u);
    EXPECT_EQ(session.library.size(), 4u);
    EXPECT_EQ(script->Remaining(), 0u);
}

} // namespace

#endif // !_WIN32
