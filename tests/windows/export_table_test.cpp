// Vantrel.dli as the Windows loader sees it: the export directory of the
// loaded image, the exports by name and by ordinal, and the module entry.
#include <windows.h>

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "dialog_driver.h"
#include "max.h"
#include "plugin/maker.h"
#include "standin/model.h"
#include "support/chunk_writer.h"

namespace {

// Each test loads the module in SetUp and gives that reference back in TearDown. The helpers
// between them read the mapped image directly, so they are valid only while the load holds.
class LoadedModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibraryA(wintest::ModulePath().c_str());
        ASSERT_NE(module, nullptr) << "cannot load " << wintest::ModulePath() << " (error "
                                   << GetLastError() << ")";
    }
    // GoogleTest runs this even after a fatal failure in SetUp, so the handle can still be null
    // here.
    void TearDown() override
    {
        if (module)
            FreeLibrary(module);
    }

    // A module handle from LoadLibrary is the address where the image is mapped, so adding a
    // relative virtual address (RVA) from the headers to it gives a usable pointer.
    const uint8_t *Image() const { return reinterpret_cast<const uint8_t *>(module); }
    const IMAGE_NT_HEADERS32 *Headers() const
    {
        const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(Image());
        return reinterpret_cast<const IMAGE_NT_HEADERS32 *>(Image() + dos->e_lfanew);
    }
    // Answers null when the directory entry has RVA 0, which means the image exports nothing; test
    // the result before reading through it.
    const IMAGE_EXPORT_DIRECTORY *Exports() const
    {
        const auto &dir = Headers()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        return dir.VirtualAddress
                   ? reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(Image() + dir.VirtualAddress)
                   : nullptr;
    }
    // MAKEINTRESOURCEA puts the number in the low word of a pointer whose high word is zero, which
    // is how GetProcAddress tells an ordinal from a name. n must fit in 16 bits and not be 0.
    FARPROC ByOrdinal(int n) const { return GetProcAddress(module, MAKEINTRESOURCEA(n)); }

    HMODULE module = nullptr;
};

TEST_F(LoadedModule, IsA32BitDynamicLibrary)
{
    EXPECT_EQ(Headers()->Signature, static_cast<DWORD>(IMAGE_NT_SIGNATURE));
    EXPECT_EQ(Headers()->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(Headers()->FileHeader.Characteristics & IMAGE_FILE_DLL);
    EXPECT_EQ(Headers()->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    // This looks at the test program itself: only a 32-bit process can load a 32-bit library for
    // execution.
    EXPECT_EQ(sizeof(void *), 4u);
}

TEST_F(LoadedModule, ExportDirectoryHoldsExactlyTheFiveFunctions)
{
    const IMAGE_EXPORT_DIRECTORY *ed = Exports();
    ASSERT_NE(ed, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(Image() + ed->Name), "Vantrel.dli");
    EXPECT_EQ(ed->Base, 1u);
    EXPECT_EQ(ed->NumberOfFunctions, 5u);
    // Fatal, because this count bounds the walk over the tables below.
    ASSERT_EQ(ed->NumberOfNames, 5u);

    // The names and ordinals tables run in parallel, while the functions table is indexed by the
    // value found in ordinals, not by i.
    const auto *names = reinterpret_cast<const DWORD *>(Image() + ed->AddressOfNames);
    const auto *ordinals = reinterpret_cast<const WORD *>(Image() + ed->AddressOfNameOrdinals);
    const auto *functions = reinterpret_cast<const DWORD *>(Image() + ed->AddressOfFunctions);
    std::set<std::string> seen;
    for (DWORD i = 0; i < ed->NumberOfNames; ++i) {
        const std::string name = reinterpret_cast<const char *>(Image() + names[i]);
        // The table stores ordinals without the base. LibVersion, public ordinal 4, is stored as
        // 3: 3 + 1 gives "LibVersion@4", and its address is functions[3].
        const int ordinal = ordinals[i] + static_cast<int>(ed->Base);
        seen.insert(name + "@" + std::to_string(ordinal));
        // What the directory says is what the loader answers.
        EXPECT_EQ(reinterpret_cast<const void *>(Image() + functions[ordinals[i]]),
                  reinterpret_cast<const void *>(GetProcAddress(module, name.c_str())))
            << name;
    }
    const std::set<std::string> expected = {"LibDescription@1", "LibNumberClasses@2",
                                            "LibClassDesc@3", "LibVersion@4", "CanAutoDefer@5"};
    // Comparing sets leaves the order of the name table out of the test.
    EXPECT_EQ(seen, expected);
}

TEST_F(LoadedModule, EveryOrdinalLeadsToItsNamedFunction)
{
    const char *byOrdinal[] = {"LibDescription", "LibNumberClasses", "LibClassDesc", "LibVersion",
                               "CanAutoDefer"};
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(byOrdinal[n - 1]);
        // Without this check, two failed lookups would compare equal as null and pass.
        ASSERT_NE(ByOrdinal(n), nullptr);
        EXPECT_EQ(reinterpret_cast<void *>(ByOrdinal(n)),
                  reinterpret_cast<void *>(GetProcAddress(module, byOrdinal[n - 1])));
    }
    // With base 1 and five functions the last ordinal is 5, so 6 is the first one past the end.
    EXPECT_EQ(ByOrdinal(6), nullptr);
    // One function under two names; the others are four functions.
    EXPECT_EQ(reinterpret_cast<void *>(ByOrdinal(2)), reinterpret_cast<void *>(ByOrdinal(5)));
    // Ordinal 5 is left out because it repeats the address of ordinal 2. Equal addresses collapse
    // in the set, so a size of 4 proves that these four all differ.
    const std::set<void *> distinct = {
        reinterpret_cast<void *>(ByOrdinal(1)), reinterpret_cast<void *>(ByOrdinal(2)),
        reinterpret_cast<void *>(ByOrdinal(3)), reinterpret_cast<void *>(ByOrdinal(4))};
    EXPECT_EQ(distinct.size(), 4u);
}

TEST_F(LoadedModule, TheExportsAnswerThroughTheirOrdinals)
{
    auto description = reinterpret_cast<LibDescriptionFn>(reinterpret_cast<void *>(ByOrdinal(1)));
    auto classes = reinterpret_cast<LibNumberClassesFn>(reinterpret_cast<void *>(ByOrdinal(2)));
    auto classDesc = reinterpret_cast<LibClassDescFn>(reinterpret_cast<void *>(ByOrdinal(3)));
    auto version = reinterpret_cast<LibVersionFn>(reinterpret_cast<void *>(ByOrdinal(4)));
    auto defer = reinterpret_cast<CanAutoDeferFn>(reinterpret_cast<void *>(ByOrdinal(5)));
    EXPECT_EQ(std::string(description()), "AutoCAD MLI Import (" VANTREL_WEB_ADDRESS ")");
    EXPECT_EQ(classes(), 1);
    EXPECT_EQ(defer(), 1);
    EXPECT_EQ(version(), 0x0BB80700ul);
    ClassDesc *cd = classDesc(0);
    ASSERT_NE(cd, nullptr);
    // Asking twice must give the same pointer: index 0 stands for one lasting descriptor, not a
    // new object for each call.
    EXPECT_EQ(classDesc(0), cd);
    // One class means that 0 is the only valid index; 1 and -1 are its nearest neighbours on
    // either side.
    EXPECT_EQ(classDesc(1), nullptr);
    EXPECT_EQ(classDesc(-1), nullptr);
    EXPECT_STREQ(cd->ClassName(), "AutoCAD MLI Import");
    EXPECT_EQ(cd->SuperClassID(), 0xA10ul);
}

// The module's entry point as the loader calls it: the run-time start-up,
// which runs the module entry.
using EntryFn = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);

DWORD WINAPI NothingToDo(LPVOID) { return 0; }

// An import with the options dialog, answered with OK; 1 when it succeeded.
int ImportWithDialog(HMODULE module, const std::string &path, wintest::DialogSeen &seen)
{
    auto classDesc = reinterpret_cast<LibClassDescFn>(
        reinterpret_cast<void *>(GetProcAddress(module, "LibClassDesc")));
    standin::Session &session = standin::NewSession();
    auto *imp = static_cast<SceneImport *>(classDesc(0)->Create(FALSE));
    // RunDialog hands back DoImport's own answer. It also resets seen first, so a caller can reuse
    // one DialogSeen without a found flag left from an earlier import.
    const int result = wintest::RunDialog({wintest::Click(IDOK)}, seen, [&] {
        return imp->DoImport(path.c_str(), session.Import(), session.Core(), FALSE);
    });
    delete imp;
    return result;
}

TEST_F(LoadedModule, TheEntryStoresTheInstanceHandleOnEveryCallAndAnswers1)
{
    vt::ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).name("ONE").end().end();
    // Stays in scope to the end of the test, since all four imports read this same path.
    vt::TempFile file(w.data());

    wintest::DialogSeen seen;
    ASSERT_EQ(ImportWithDialog(module, file.path(), seen), 1);
    ASSERT_TRUE(seen.found) << "dialog 104 is found through the handle the loader gave";

    // Threads starting and ending call the entry with the same handle.
    HANDLE thread = CreateThread(nullptr, 0, NothingToDo, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread handle is signalled only once the thread has ended, so the entry calls for its
    // start and its end are both over before the next import.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    ASSERT_EQ(ImportWithDialog(module, file.path(), seen), 1);
    EXPECT_TRUE(seen.found);

    // A call with another handle (this program's, which has no dialog 104)
    // is stored too: the dialog cannot be made and the import fails as
    // after Cancel. A call with the module's own handle puts it right.
    auto entry = reinterpret_cast<EntryFn>(
        reinterpret_cast<void *>(const_cast<uint8_t *>(Image()) + Headers()->OptionalHeader.AddressOfEntryPoint));
    // DLL_THREAD_ATTACH delivers a handle without repeating the run-time's process start-up or its
    // shutdown. The checks from here on are non-fatal, so a failure cannot leave the test before
    // the module's own handle is put back.
    EXPECT_EQ(entry(GetModuleHandleA(nullptr), DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(ImportWithDialog(module, file.path(), seen), 0);
    // The driver sets found only when its timer meets a visible dialog, so false shows that none
    // opened, not merely that the import failed.
    EXPECT_FALSE(seen.found);
    EXPECT_EQ(entry(module, DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(ImportWithDialog(module, file.path(), seen), 1);
    EXPECT_TRUE(seen.found);
}

} // namespace
