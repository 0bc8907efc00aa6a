// MaterialTable on the 32-bit Windows build: a host table of 4-byte
// material pointers, filled by reading a library file.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builder/material_table.h"
#include "plugin/importer.h"
#include "standin/model.h"
#include "support/chunk_writer.h"

namespace {

TEST(WindowsMaterialTable, ElementsAreFourBytePointers)
{
    EXPECT_EQ(kMaterialTableElementSize, 4);

    standin::Session &session = standin::NewSession();
    vt::ChunkWriter w;
    w.begin(0x3DAA);
    for (const char *name : {"RED", "GREEN", "BLUE"})
        w.begin(0xAFFF).name(name).end();
    w.end();
    vt::TempFile file(w.data());
    ASSERT_EQ(ReadLibraryFile(file.path().c_str()), 1);

    ASSERT_NE(MaterialTable, nullptr);
    ASSERT_EQ(MaterialTable->count, 3);
    ASSERT_EQ(session.materials.size(), 3u);
    // Right after the 8-byte header, one 4-byte pointer after another.
    const unsigned char *storage = reinterpret_cast<const unsigned char *>(MaterialTable) + 8;
    for (int i = 0; i < 3; ++i) {
        uint32_t stored = 0;
        std::memcpy(&stored, storage + 4 * i, 4);
        const Mtl *built = session.materials[static_cast<size_t>(i)].get();
        EXPECT_EQ(stored, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(built))) << i;
        EXPECT_EQ(MaterialTableAt(i), built) << i;
    }
    EXPECT_EQ(standin::AssertionFailures(), 0);
    ReleaseMaterialTable();
    EXPECT_EQ(MaterialTable, nullptr);
}

} // namespace
