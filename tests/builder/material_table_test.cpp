// MaterialTable: the host table of the materials of one import.
#include "builder_test_support.h"

namespace bt {
namespace {

using MaterialTableTest = BuilderTest;

// No fixture: the fixture releases the table first, which would hide storage
// the program started with. CTest runs each test in a process of its own.
TEST(MaterialTable, StartsWithoutStorage)
{
    // A null table pointer has to count as 0 elements, so the count cannot be read from the header
    // unconditionally.
    EXPECT_EQ(nullptr, MaterialTable);
    EXPECT_EQ(0, MaterialTableCount());
}

TEST_F(MaterialTableTest, ElementsArePointerSized)
{
    // Checks the stride against the platform's pointer size, which the raw reads below rely on:
    // with 8-byte pointers, element 2 sits 16 bytes past the header.
    EXPECT_EQ(static_cast<int>(sizeof(void *)), kMaterialTableElementSize);
    StdMat2 *mats[3] = {NewDefaultStdMat(), NewDefaultStdMat(), NewDefaultStdMat()};
    for (StdMat2 *m : mats)
        AppendToMaterialTable(m);
    ASSERT_NE(nullptr, MaterialTable);
    ASSERT_EQ(3, MaterialTable->count);
    // Whole pointers, one after another, right after the header.
    const char *base = reinterpret_cast<const char *>(MaterialTable + 1);
    for (int i = 0; i < 3; ++i) {
        Mtl *stored = nullptr;
        // Copying the bytes out reads the slot without assuming its alignment or type. The result
        // is then compared with both the appended pointer and the accessor's answer.
        std::memcpy(&stored, base + static_cast<size_t>(i) * sizeof(Mtl *), sizeof stored);
        EXPECT_EQ(static_cast<Mtl *>(mats[i]), stored) << i;
        EXPECT_EQ(static_cast<Mtl *>(mats[i]), MaterialTableAt(i)) << i;
    }
    EXPECT_EQ(0, standin::AssertionFailures());
}

TEST_F(MaterialTableTest, AppendKeepsOrderAcrossGrowth)
{
    std::vector<Mtl *> made;
    for (int i = 0; i < 40; ++i) {
        made.push_back(NewDefaultStdMat());
        AppendToMaterialTable(made.back());
        ASSERT_EQ(i + 1, MaterialTableCount());
    }
    // Reads back only after the last append, so an element lost or reordered when the storage was
    // enlarged shows up here.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(made[static_cast<size_t>(i)], MaterialTableAt(i)) << i;
    EXPECT_EQ(0, standin::AssertionFailures());
}

TEST_F(MaterialTableTest, EmptyKeepsTheStorage)
{
    AppendToMaterialTable(NewDefaultStdMat());
    AppendToMaterialTable(NewDefaultStdMat());
    // Remembers the address to prove that emptying sets the count to 0 without freeing or
    // replacing the allocation.
    TabHdr *storage = MaterialTable;
    EmptyMaterialTable();
    EXPECT_EQ(storage, MaterialTable);
    EXPECT_EQ(0, MaterialTableCount());
    // A lower bound, because two elements were stored and the capacity may have grown by more than
    // was needed.
    EXPECT_GE(MaterialTable->nalloc, 2);
    Mtl *next = NewDefaultStdMat();
    AppendToMaterialTable(next);
    EXPECT_EQ(1, MaterialTableCount());
    EXPECT_EQ(next, MaterialTableAt(0));
    // The emptied table's materials are still the host's.
    EXPECT_EQ(3u, session->materials.size());
}

TEST_F(MaterialTableTest, EmptyWithoutStorageStaysWithout)
{
    // The fixture has already released the table, so emptying must cope with a null pointer and
    // must not allocate.
    EmptyMaterialTable();
    EXPECT_EQ(nullptr, MaterialTable);
    EXPECT_EQ(0, MaterialTableCount());
}

TEST_F(MaterialTableTest, ReleaseDropsTheStorageOnly)
{
    StdMat2 *m = NewDefaultStdMat();
    m->SetName(CStr("KEPT"));
    AppendToMaterialTable(m);
    ReleaseMaterialTable();
    EXPECT_EQ(nullptr, MaterialTable);
    EXPECT_EQ(0, MaterialTableCount());
    // Releasing frees the array of pointers, not the materials they point to. The size is asserted
    // first because the next line indexes the list.
    ASSERT_EQ(1u, session->materials.size());
    EXPECT_STREQ("KEPT", session->materials[0]->name.data());
    ReleaseMaterialTable(); // a second release is harmless
    EXPECT_EQ(nullptr, MaterialTable);
}

// Each bad index must give null and raise exactly one host assertion.
TEST_F(MaterialTableTest, IndexCheckReportsThroughTheHost)
{
    struct Case {
        const char *name;
        int elements; // -1: no storage; -2: storage, emptied
        int index;
    };
    const Case cases[] = {
        {"no storage", -1, 0}, {"emptied", -2, 0}, {"one past", 2, 2},
        {"far past", 2, 100},  {"negative", 2, -1}, {"most negative", 2, -2147483647 - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case left, so that "no storage" really starts from a null table.
        ReleaseMaterialTable();
        if (c.elements == -2) {
            AppendToMaterialTable(NewDefaultStdMat());
            EmptyMaterialTable();
        }
        // The negative markers run this loop zero times, leaving -1 without storage and -2 with an
        // emptied table.
        for (int i = 0; i < c.elements; ++i)
            AppendToMaterialTable(NewDefaultStdMat());
        // The failure counter carries on from case to case, so each check measures the increase
        // from here.
        const int before = standin::AssertionFailures();
        EXPECT_EQ(nullptr, MaterialTableAt(c.index));
        EXPECT_EQ(before + 1, standin::AssertionFailures());
    }
    // Valid indices report nothing.
    ReleaseMaterialTable();
    AppendToMaterialTable(NewDefaultStdMat());
    AppendToMaterialTable(NewDefaultStdMat());
    const int before = standin::AssertionFailures();
    EXPECT_NE(nullptr, MaterialTableAt(0));
    EXPECT_NE(nullptr, MaterialTableAt(1));
    EXPECT_EQ(before, standin::AssertionFailures());
}

} // namespace
} // namespace bt
