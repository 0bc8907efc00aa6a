// The module as the host sees it, loaded with the platform's loader: the
// five exports, the class descriptor, the importer and unloading.
#include <string>

#include <gtest/gtest.h>

#include "standin/model.h"
#include "support/chunk_writer.h"
#include "tools/module_loader.h"

namespace {

// The directory comes from the build as a string macro, so the tests load the module that was
// built with them.
const std::string kModule = std::string(VANTREL_BIN_DIR) + "/Vantrel.dli";

// Loads the module for each test. The fatal assertion in SetUp makes GoogleTest skip the test body
// when loading fails, so no test calls through an export that was not found.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(module.Load(kModule)) << module.error(); }
    PluginModule module;
};

TEST_F(RegistrationTest, ExportsAnswerAsTheHostExpects)
{
    EXPECT_STREQ(module.LibDescription(), "AutoCAD MLI Import (http://www.vantrel.example/plugins/mli.html)");
    EXPECT_EQ(module.LibNumberClasses(), 1);
    EXPECT_EQ(module.CanAutoDefer(), 1);
    EXPECT_EQ(module.LibVersion(), 0x0BB80700ul);
    // The same value as the line above in decimal: 0x0BB8 * 65536 + 0x0700 = 196608000 + 1792.
    EXPECT_EQ(module.LibVersion(), 196609792ul);
    // One function under two names.
    EXPECT_EQ(reinterpret_cast<void *>(module.CanAutoDefer),
              reinterpret_cast<void *>(module.LibNumberClasses));
}

TEST_F(RegistrationTest, OneClassDescriptorForIndexZeroOnly)
{
    ClassDesc *a = module.LibClassDesc(0);
    ASSERT_NE(a, nullptr);
    // Asking again must give the same object, since the pointer is compared. An index on either
    // side of 0 gives null.
    EXPECT_EQ(module.LibClassDesc(0), a);
    EXPECT_EQ(module.LibClassDesc(1), nullptr);
    EXPECT_EQ(module.LibClassDesc(-1), nullptr);

    EXPECT_EQ(a->IsPublic(), 1);
    EXPECT_EQ(a->BeginCreate(nullptr), 0);
    EXPECT_EQ(a->EndCreate(nullptr), 0);
    EXPECT_STREQ(a->ClassName(), "AutoCAD MLI Import");
    EXPECT_EQ(a->SuperClassID(), 0xA10ul);
    EXPECT_EQ(a->ClassID(), Class_ID(0x18933340, 0x1FBC4973));
    EXPECT_STREQ(a->Category(), "Pelmont Import");
}

TEST_F(RegistrationTest, TheImporterAnswersForTheMliFileType)
{
    // Create returns an untyped pointer, so the cast has to name the type the class really makes.
    // The test owns the importer and deletes it.
    auto *imp = static_cast<SceneImport *>(module.LibClassDesc(0)->Create(FALSE));
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->ExtCount(), 1);
    EXPECT_STREQ(imp->Ext(0), "mli");
    // An index out of range gives an empty string rather than null, so a caller can use the answer
    // as text.
    EXPECT_STREQ(imp->Ext(1), "");
    EXPECT_STREQ(imp->Ext(-1), "");
    EXPECT_STREQ(imp->LongDesc(), "AutoCAD Material Library File");
    EXPECT_STREQ(imp->ShortDesc(), "AutoCAD Render Material");
    // The null check comes first because EXPECT_STRNE would accept null as different from "". The
    // wording itself is left open.
    ASSERT_NE(imp->AuthorName(), nullptr);
    EXPECT_STRNE(imp->AuthorName(), "");
    ASSERT_NE(imp->CopyrightMessage(), nullptr);
    EXPECT_STRNE(imp->CopyrightMessage(), "");
    ASSERT_NE(imp->OtherMessage1(), nullptr);
    EXPECT_STREQ(imp->OtherMessage1(), "");
    ASSERT_NE(imp->OtherMessage2(), nullptr);
    EXPECT_STREQ(imp->OtherMessage2(), "");
    EXPECT_EQ(imp->Version(), 335u);
    EXPECT_EQ(imp->ZoomExtents(), -1);
    // The log length is taken just before ShowAbout, so the comparison shows that the call asks
    // nothing of the host.
    const size_t calls = standin::CurrentSession().calls.size();
    imp->ShowAbout(nullptr);
    EXPECT_EQ(standin::CurrentSession().calls.size(), calls);
    delete imp;
}

TEST_F(RegistrationTest, UnloadingAfterAnImportLeavesEveryMaterialAlive)
{
    standin::Session &session = standin::NewSession();
    vt::ChunkWriter w;
    w.begin(0x3DAA);
    for (const char *name : {"ONE", "TWO"})
        w.begin(0xAFFF).name(name).end();
    w.end();
    vt::TempFile file(w.data());

    auto *imp = static_cast<SceneImport *>(module.LibClassDesc(0)->Create(FALSE));
    ASSERT_NE(imp, nullptr);
    ASSERT_EQ(imp->DoImport(file.path().c_str(), session.Import(), session.Core(), TRUE), 1);
    // The importer goes before the module, because its destructor is code inside the module.
    delete imp;
    module.Unload();

    ASSERT_EQ(session.materials.size(), 2u);
    ASSERT_EQ(session.library.size(), 2u);
    // The names are read after unloading, so the materials and their text must not depend on
    // memory or code of the module.
    EXPECT_STREQ(session.materials[0]->GetName().data(), "ONE");
    EXPECT_STREQ(session.library[1]->GetName().data(), "TWO");
    EXPECT_EQ(standin::AssertionFailures(), 0);
}

// SetUp has already loaded the module once, which makes the load in this test the second in the
// same process.
TEST_F(RegistrationTest, ReloadingStartsFromTheLoadValues)
{
    // A module loaded again starts with no table and no options: an import
    // without prompts adds to the library and makes no spheres.
    module.Unload();
    ASSERT_TRUE(module.Load(kModule)) << module.error();
    standin::Session &session = standin::NewSession();
    vt::ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).name("X").end().end();
    vt::TempFile file(w.data());
    auto *imp = static_cast<SceneImport *>(module.LibClassDesc(0)->Create(FALSE));
    // No options are set beforehand, so the outcome below comes from the values the module starts
    // with.
    ASSERT_EQ(imp->DoImport(file.path().c_str(), session.Import(), session.Core(), TRUE), 1);
    delete imp;
    EXPECT_TRUE(session.scene.empty());
    EXPECT_EQ(session.library.size(), 1u);
}

} // namespace
