// Synthetic material libraries for the benchmarks, made in code: the same
// entries as an .mli library and wrapped in a 3DS file for the other readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Basic: name, three colours, four percentages, three switches, shading and
// two bitmap maps (texture 1 and bump) with file name, tiling, scale,
// offset and rotation. Rich: the same plus a mask on texture 1, a
// procedural texture 2 with its SXP data block and an automatic
// reflection (cubic and flat mirror in turn).
enum class EntrySet { Basic, Rich };

const char *SetName(EntrySet set);

struct SyntheticLibrary {
    EntrySet set;
    int entries = 0;
    size_t chunks = 0;             // chunks in the .mli tree, the library included
    std::vector<uint8_t> mli;      // 0x3DAA library holding the entries
    std::vector<uint8_t> threeDs;  // 0x4D4D main > 0x3D3D editor > the entries
};

SyntheticLibrary MakeLibrary(EntrySet set, int entries);

// Writes bytes to path; false when it cannot.
bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);

// A file in the temporary folder holding bytes, removed when the object goes.
class ScratchFile {
public:
    ScratchFile(const std::vector<uint8_t> &bytes, const char *suffix);
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

} // namespace bench
