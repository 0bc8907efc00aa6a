// The version block of the built Vantrel.dli, read back the way Explorer's
// properties page and installers read it: GetFileVersionInfo and
// VerQueryValue on the file.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_driver.h"
#include "plugin/resource.h"

namespace {

// Loads the module's version block into memory afresh for each test and checks its fixed part, its
// translation table and its strings. SetUp fills the buffer with the size the system reports, and
// Query then looks up sub-blocks in it without reading the file again. The pointers Query returns
// point into that buffer, so they hold only while the fixture lives and the buffer is not resized.
// The string tests reuse the same loading through a derived, parameterized fixture.
class VersionBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = wintest::ModulePath();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        // A fatal failure here keeps the test body from running, so no query meets an empty
        // buffer.
        ASSERT_GT(size, 0u) << path << " has no version block (error " << GetLastError() << ")";
        block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    }

    // The value at sub-block path; null when there is none.
    const void *Query(const std::string &path, UINT *length = nullptr)
    {
        void *value = nullptr;
        UINT len = 0;
        if (!VerQueryValueA(block.data(), path.c_str(), &value, &len))
            return nullptr;
        // The unit depends on the value: bytes for the fixed part and the translation table,
        // characters for a string.
        if (length)
            *length = len;
        return value;
    }

    std::vector<char> block;
};

TEST_F(VersionBlock, FixedPartSaysVersion3_0_0_13OfA32BitDll)
{
    UINT len = 0;
    const auto *ffi = static_cast<const VS_FIXEDFILEINFO *>(Query("\\", &len));
    ASSERT_NE(ffi, nullptr);
    ASSERT_GE(len, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(ffi->dwSignature, 0xFEEF04BDu);
    // Each half packs two 16-bit numbers, high word first: 0x00030000 is 3.0 and 0x0000000D is
    // 0.13, together 3.0.0.13.
    EXPECT_EQ(ffi->dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(ffi->dwFileVersionLS, 0x0000000Du);
    EXPECT_EQ(ffi->dwProductVersionMS, 0x00030000u);
    EXPECT_EQ(ffi->dwProductVersionLS, 0x0000000Du);
    EXPECT_EQ(ffi->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(ffi->dwFileFlags, 0u);
    EXPECT_EQ(ffi->dwFileOS, 0x40004u);
    EXPECT_EQ(ffi->dwFileType, 2u);
    EXPECT_EQ(ffi->dwFileSubtype, 0u);
    EXPECT_EQ(ffi->dwFileDateMS, 0u);
    EXPECT_EQ(ffi->dwFileDateLS, 0u);
}

TEST_F(VersionBlock, OneTranslationEnglishUnicode)
{
    UINT len = 0;
    const auto *translation = static_cast<const WORD *>(Query("\\VarFileInfo\\Translation", &len));
    ASSERT_NE(translation, nullptr);
    // One translation is two WORDs, language then code page; a second pair would make the length
    // 8.
    ASSERT_EQ(len, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04B0);
}

struct StringField {
    const char *name;
    const char *value;
};

std::ostream &operator<<(std::ostream &os, const StringField &f) { return os << f.name; }

class VersionString : public VersionBlock, public ::testing::WithParamInterface<StringField> {};

TEST_P(VersionString, ReadsBackUnderEnglishUnicode)
{
    const StringField &f = GetParam();
    UINT len = 0;
    // The key is the translation pair as eight hex digits: 0409 and 04B0 give 040904B0.
    const auto *value =
        static_cast<const char *>(Query(std::string("\\StringFileInfo\\040904B0\\") + f.name, &len));
    // An empty field must still be present: null stops the test before std::string is built from
    // it.
    ASSERT_NE(value, nullptr) << f.name << " is missing";
    EXPECT_EQ(std::string(value), f.value);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, VersionString,
    ::testing::Values(
        StringField{"FileDescription", "AutoCAD material library import plugin for 3DStudio MAX"},
        StringField{"FileVersion", "3, 0, 0, 13"}, StringField{"InternalName", "Vantrel"},
        StringField{"OriginalFilename", "Vantrel.dli"}, StringField{"PrivateBuild", ""},
        StringField{"ProductName", "Vantrel"}, StringField{"ProductVersion", "3, 0, 0, 13"},
        StringField{"SpecialBuild", ""},
        // The maker's fields: the page's address, the company, the legal
        // notice, and the author line that dialog 104 shows too.
        StringField{"Comments", VANTREL_WEB_ADDRESS}, StringField{"CompanyName", VANTREL_AUTHOR},
        StringField{"LegalCopyright", VANTREL_LEGAL},
        StringField{"LegalTrademarks", VANTREL_AUTHOR_LINE}),
    [](const ::testing::TestParamInfo<StringField> &info) { return std::string(info.param.name); });

TEST_F(VersionBlock, NoOtherLanguageHoldsTheStrings)
{
    // First the same language under code page 0x04E4 (1252), then the neutral language under
    // 0x04B0 (1200, Unicode).
    EXPECT_EQ(Query("\\StringFileInfo\\040904E4\\ProductName"), nullptr);
    EXPECT_EQ(Query("\\StringFileInfo\\000004B0\\ProductName"), nullptr);
}

} // namespace
