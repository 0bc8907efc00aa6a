// MaterialTable: the materials built in the current import, in file order,
// kept in the host's table type. It owns only its storage.
#pragma once

#include "max.h"

extern TabHdr *MaterialTable;

// Element size of the table: a material pointer.
constexpr int kMaterialTableElementSize = static_cast<int>(sizeof(Mtl *));

int MaterialTableCount();
// Element i; a failed index check is reported through assert1.
Mtl *MaterialTableAt(int i);
void AppendToMaterialTable(Mtl *m);
// Count 0; the storage stays allocated.
void EmptyMaterialTable();
// Releases the storage; the materials are not touched.
void ReleaseMaterialTable();
