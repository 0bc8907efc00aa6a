// The version block, read back from the compiled resource file and from
// the resources the loaded module carries.
#if !defined(_WIN32)
#  include <dlfcn.h>
#endif

#include <gtest/gtest.h>

#include "dialog_support.h"
#include "plugin/maker.h"
#include "tools/module_loader.h"

namespace {

using standin::ResId;
using standin::Resource;

// Reads the version resource through one fixture and checks its numeric part, its string table and
// its translation list. Each parameterized test runs once per source: SetUp gets a resource list
// from the .res file or from the loaded module, picks version entry 1 and parses it into info,
// which the test bodies then compare with fixed values. A last, separate test ties two of the
// strings to the texts of dialog 104, so the two resources cannot drift apart.
const std::string kModule = std::string(VANTREL_BIN_DIR) + "/Vantrel.dli";

// The module's base address, which is its instance handle.
HINSTANCE ModuleBase(const PluginModule &module)
{
#if defined(_WIN32)
    // The system reads a loaded PE module's resources (tests/windows), not
    // the stand-in: there is nothing for it to find here.
    (void)module;
    return nullptr;
#else
    // dladdr maps an address inside a loaded shared object back to that object, and dli_fbase is
    // where it was loaded. The module must therefore be loaded before this call, since
    // LibDescription supplies the address; a failed lookup gives a null handle.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(module.LibDescription), &info))
        return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
#endif
}

enum class Source { ResFile, LoadedModule };

class VersionBlock : public ::testing::TestWithParam<Source> {
protected:
    // A failed ASSERT here is fatal, and googletest then skips the test body, so the tests can use
    // info without checking that it was parsed.
    void SetUp() override
    {
        std::vector<Resource> res;
        if (GetParam() == Source::ResFile) {
            res = dlgtest::CompiledResources();
        } else {
            ASSERT_TRUE(module.Load(kModule)) << module.error();
            ASSERT_TRUE(standin::ModuleResources(ModuleBase(module), res));
        }
        const Resource *r = standin::FindResourceEntry(
            res, ResId::Ordinal(standin::RES_TYPE_VERSION), ResId::Ordinal(1));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->language, 0x0409);
        ASSERT_TRUE(standin::ParseVersionInfo(r->data.data(), r->data.size(), info));
    }

    // A member, not a local of SetUp, so the loader object lives until the test body has finished.
    PluginModule module;
    standin::VersionInfo info;
};

TEST_P(VersionBlock, FixedPartHoldsVersion3_0_0_13ForADllOnWindowsNT)
{
    const standin::FixedFileInfo &f = info.fixed;
    EXPECT_EQ(f.signature, 0xFEEF04BDu);
    // Each pair of version numbers shares 32 bits, the first in the high word: 3.0 is 0x00030000
    // and 0.13 is 0x0000000D.
    EXPECT_EQ(f.fileVersionMS, (3u << 16) | 0u);
    EXPECT_EQ(f.fileVersionLS, (0u << 16) | 13u);
    EXPECT_EQ(f.productVersionMS, (3u << 16) | 0u);
    EXPECT_EQ(f.productVersionLS, (0u << 16) | 13u);
    EXPECT_EQ(f.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(f.fileFlags, 0u);
    EXPECT_EQ(f.fileOS, 0x40004u);
    EXPECT_EQ(f.fileType, 2u);
    EXPECT_EQ(f.fileSubtype, 0u);
    EXPECT_EQ(f.fileDateMS, 0u);
    EXPECT_EQ(f.fileDateLS, 0u);
}

TEST_P(VersionBlock, StringTable040904B0HoldsEveryFieldAndNoOther)
{
    // These two must stop the test, because at() below throws when the key is absent.
    ASSERT_EQ(info.stringTables.size(), 1u);
    ASSERT_EQ(info.stringTables.count("040904B0"), 1u);
    const std::map<std::string, std::string> expected = {
        {"Comments", VANTREL_WEB_ADDRESS},
        {"CompanyName", VANTREL_AUTHOR},
        {"FileDescription", "AutoCAD material library import plugin for 3DStudio MAX"},
        {"FileVersion", "3, 0, 0, 13"},
        {"InternalName", "Vantrel"},
        {"LegalCopyright", VANTREL_LEGAL},
        {"LegalTrademarks", "by " VANTREL_AUTHOR},
        {"OriginalFilename", "Vantrel.dli"},
        {"PrivateBuild", ""},
        {"ProductName", "Vantrel"},
        {"ProductVersion", "3, 0, 0, 13"},
        {"SpecialBuild", ""},
    };
    // Comparing whole maps makes an extra or missing field fail as well as a changed value.
    EXPECT_EQ(info.stringTables.at("040904B0"), expected);
}

TEST_P(VersionBlock, TranslationIsUsEnglishInUnicode)
{
    // The same two numbers, written as eight hex digits, form the string table's key: 0x0409 and
    // 0x04B0 give 040904B0.
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {{0x0409, 0x04B0}};
    EXPECT_EQ(info.translations, expected);
}

// The loaded copy is left out on Windows, where ModuleBase has only a null handle to give.
INSTANTIATE_TEST_SUITE_P(BothCopies, VersionBlock,
#if defined(_WIN32)
                         ::testing::Values(Source::ResFile),
#else
                         ::testing::Values(Source::ResFile, Source::LoadedModule),
#endif
                         [](const ::testing::TestParamInfo<Source> &p) {
                             // Puts the source's name in place of an index at the end of each
                             // test's name, as in
                             // BothCopies/VersionBlock.TranslationIsUsEnglishInUnicode/ResFile.
                             return p.param == Source::ResFile ? "ResFile" : "LoadedModule";
                         });

TEST(VersionBlock, TheAuthorLineIsDialogLine2)
{
    const std::vector<Resource> res = dlgtest::CompiledResources();
    const Resource *v = standin::FindResourceEntry(res, ResId::Ordinal(standin::RES_TYPE_VERSION),
                                                   ResId::Ordinal(1));
    const Resource *d = standin::FindResourceEntry(res, ResId::Ordinal(standin::RES_TYPE_DIALOG),
                                                   ResId::Ordinal(104));
    ASSERT_NE(v, nullptr);
    ASSERT_NE(d, nullptr);
    standin::VersionInfo info;
    standin::DialogTemplate t;
    ASSERT_TRUE(standin::ParseVersionInfo(v->data.data(), v->data.size(), info));
    ASSERT_TRUE(standin::ParseDialogTemplate(d->data.data(), d->data.size(), t));
    ASSERT_GE(t.items.size(), 2u);
    EXPECT_EQ(info.stringTables["040904B0"]["LegalTrademarks"], t.items[1].title.name);
    // The comment is the page's web address; the dialog shows it without
    // its scheme, split over lines 3 and 4.
    EXPECT_EQ(info.stringTables["040904B0"]["Comments"],
              "http://" + t.items[2].title.name + t.items[3].title.name);
}

} // namespace
