// The readers a user would pick instead of ours, driven over the same
// entries. Each answers the number of materials it read, or -1 when it
// failed (with a line on standard error); -2 when it is not built in.
// What it read stays in the Held it is given, to be freed when the caller
// says: freeing a reader's result is no part of the read, as the import's
// materials stay in the host after the import.
#pragma once

#include <cstdint>
#include <vector>

namespace bench::peers {

// One reader's result, freed by Release or at the end.
class Held {
public:
    Held() = default;
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held() { Release(); }

    // Takes `what`, which `free` frees; what was held before is freed first.
    void Keep(void *what, void (*free)(void *));
    void Release();

private:
    void *what_ = nullptr;
    void (*free_)(void *) = nullptr;
};

bool HaveLib3ds();
bool HaveAssimp();

// lib3ds's chunk and material functions over the 0x3DAA library chunk,
// read from memory through lib3ds's own stream abstraction: every 0xAFFF
// child is read with lib3ds_material_read into a new material, all of
// them kept.
int Lib3dsReadLibrary(const std::vector<uint8_t> &mli, Held &held);
// lib3ds's file loader on a 3DS file on disk (lib3ds_file_load: its stdio
// stream, then lib3ds_file_read); the file is kept.
int Lib3dsLoadFile(const char *path, Held &held);
// lib3ds_file_read on the same 3DS file in memory.
int Lib3dsReadFileFromMemory(const std::vector<uint8_t> &threeDs, Held &held);

// A new Assimp::Importer on the 3DS file, no post-processing; the
// importer, which owns the scene, is kept.
int AssimpReadFile(const char *path, Held &held);
int AssimpReadFileFromMemory(const std::vector<uint8_t> &threeDs, Held &held);

} // namespace bench::peers
