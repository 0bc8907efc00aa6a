/*
 * Keeps the built materials in a host table that starts as a null pointer, which counts as empty;
 * the host calls get the address of that pointer so that they can replace it.
 */
#include "builder/material_table.h"

#include <cstring>

TabHdr *MaterialTable = nullptr;

static_assert(kMaterialTableElementSize == sizeof(Mtl *),
              "the table holds material pointers, whatever their width");

int MaterialTableCount()
{
    return MaterialTable ? MaterialTable->count : 0;
}

Mtl *MaterialTableAt(int i)
{
    if (!MaterialTable || i < 0 || i >= MaterialTable->count) {
        assert1(__LINE__, __FILE__);
        return nullptr;
    }
    Mtl *m = nullptr;
    // Copied bytewise, so the element's address need not be aligned for a pointer.
    std::memcpy(&m, TabElement(MaterialTable, i, kMaterialTableElementSize), sizeof m);
    return m;
}

void AppendToMaterialTable(Mtl *m)
{
    // The host copies the element from the variable that holds the pointer.
    TBInsertAt(&MaterialTable, MaterialTableCount(), 1, &m, kMaterialTableElementSize, 0);
}

void EmptyMaterialTable()
{
    TBSetCount(&MaterialTable, 0, kMaterialTableElementSize);
}

void ReleaseMaterialTable()
{
    // zfree takes the address of a void pointer, so a local stands in and its final value is
    // stored back.
    void *storage = MaterialTable;
    zfree(&storage);
    MaterialTable = static_cast<TabHdr *>(storage);
}
