// The readers a user would pick instead of ours, driven over the same
// entries. Each answers the number of materials it read, or -1 when it
// failed (with a line on standard error); -2 when it is not built in.
#pragma once

#include <cstdint>
#include <vector>

namespace bench::peers {

bool HaveLib3ds();
bool HaveAssimp();

// lib3ds's chunk and material functions over the 0x3DAA library chunk,
// read from memory through lib3ds's own stream abstraction: every 0xAFFF
// child is read with lib3ds_material_read into a new material, which is
// then freed.
int Lib3dsReadLibrary(const std::vector<uint8_t> &mli);
// lib3ds's file loader on a 3DS file on disk (lib3ds_file_load: its stdio
// stream, then lib3ds_file_read), the file freed afterwards.
int Lib3dsLoadFile(const char *path);
// lib3ds_file_read on the same 3DS file in memory.
int Lib3dsReadFileFromMemory(const std::vector<uint8_t> &threeDs);

// Assimp::Importer on the 3DS file, no post-processing.
int AssimpReadFile(const char *path);
int AssimpReadFileFromMemory(const std::vector<uint8_t> &threeDs);

} // namespace bench::peers
