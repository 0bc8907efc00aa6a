/*
 * Builds material entries whose values all derive from the entry's index, so the same set and
 * count give the same bytes on each run. The entries are serialised once through vt::ChunkWriter,
 * then copied behind a library header and into a 3DS file, whose outer headers are written by hand
 * from sizes already known. The finished library is walked to count its chunks. ScratchFile puts
 * bytes on disk for readers that take a path.
 */
#include "synthetic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "chunk_writer.h"
#include "floor_walk.h"

namespace bench {

namespace {

// Automatic reflection bits of the reflection map's tiling word.
constexpr uint16_t kAutomatic = 0x0001;
constexpr uint16_t kFlatMirror = 0x0010;

std::string Numbered(const char *stem, int i, const char *extension)
{
    char buf[32];
    // The modulo holds the number to four digits, so WOOD with 12 gives WOOD0012.TGA and names
    // repeat after 10000 entries.
    std::snprintf(buf, sizeof buf, "%s%04d%s", stem, i % 10000, extension);
    return buf;
}

// Keeps the low eight bits of the sum: i = 3, k = 4 gives 111 + 364 = 475, stored as 219.
uint8_t Byte(int i, int k) { return static_cast<uint8_t>((i * 37 + k * 91) & 0xFF); }

// The parameters every map and mask carries here.
void MapParameters(vt::ChunkWriter &w, const std::string &file, int i, uint16_t tiling)
{
    // The differing moduli keep neighbouring entries from sharing all their values. Entry 8 gets
    // 1.25, 2.5, 1.0, -0.5 and 8.0; the fractional steps are powers of two, so floats hold them
    // exactly.
    w.strChunk(0xA300, file)
        .u16Chunk(0xA351, tiling)
        .f32Chunk(0xA354, 1.0f + static_cast<float>(i % 7) * 0.25f)
        .f32Chunk(0xA356, 1.0f + static_cast<float>(i % 5) * 0.5f)
        .f32Chunk(0xA358, static_cast<float>(i % 11) * 0.125f)
        .f32Chunk(0xA35A, static_cast<float>(i % 13) * -0.0625f)
        .f32Chunk(0xA35C, static_cast<float>(i % 360));
}

void Map(vt::ChunkWriter &w, uint16_t id, int16_t percent, const std::string &file, int i, uint16_t tiling)
{
    w.begin(id).i16Chunk(0x0030, percent);
    MapParameters(w, file, i, tiling);
    w.end();
}

void Entry(vt::ChunkWriter &w, EntrySet set, int i)
{
    char name[24];
    std::snprintf(name, sizeof name, "BENCH-%06d", i % 1000000);
    w.begin(0xAFFF).name(name);
    w.color(0xA010, Byte(i, 1), Byte(i, 2), Byte(i, 3))
        .color(0xA020, Byte(i, 4), Byte(i, 5), Byte(i, 6))
        .color(0xA030, Byte(i, 7), Byte(i, 8), Byte(i, 9));
    w.percent(0xA040, static_cast<int16_t>(10 + i % 80))
        .percent(0xA041, static_cast<int16_t>(i % 100))
        .percent(0xA050, static_cast<int16_t>(i % 60))
        .percent(0xA052, static_cast<int16_t>(i % 40));
    // These chunks have no payload: being present is what turns the switch on.
    w.empty(0xA081).empty(0xA08C).empty(0xA240);
    w.i16Chunk(0xA100, 3);
    Map(w, 0xA200, static_cast<int16_t>(50 + i % 50), Numbered("WOOD", i, ".TGA"), i, 0x0000);
    Map(w, 0xA230, static_cast<int16_t>(i % 25), Numbered("BUMP", i, ".TGA"), i, 0x0002);
    if (set == EntrySet::Rich) {
        // A mask over texture 1.
        w.begin(0xA33E);
        MapParameters(w, Numbered("MASK", i, ".TGA"), i, 0x0008);
        w.end();
        // A procedural texture 2 and its data.
        w.begin(0xA33A).i16Chunk(0x0030, 60).strChunk(0xA300, "NOISE.SXP").end();
        w.begin(0xA321);
        // 91 is odd, so the 96 bytes of one entry all differ.
        for (int k = 0; k < 96; ++k)
            w.u8(Byte(i, k));
        w.end();
        // An automatic reflection: cubic and flat mirror in turn.
        w.begin(0xA220).i16Chunk(0x0030, static_cast<int16_t>(20 + i % 60)).end();
        // Odd entries get 0x0011, even ones 0x0001.
        const uint16_t flags = (i % 2) ? (kAutomatic | kFlatMirror) : kAutomatic;
        w.begin(0xA310).u8(4).u8(1).u16(flags).i32(100 + i % 400).i32(1 + i % 3).end();
    }
    w.end();
}

// Low byte first, and `length` must count these six bytes as well: id 0x3D3E with length 10
// becomes 3E 3D 0A 00 00 00.
void Header(std::vector<uint8_t> &out, uint16_t id, uint32_t length)
{
    const uint8_t h[6] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                          static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                          static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    out.insert(out.end(), h, h + 6);
}

void VersionChunk(std::vector<uint8_t> &out, uint16_t id, uint32_t version)
{
    // Six header bytes and four of value.
    Header(out, id, 10);
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(version >> (8 * k)));
}

// Named object > triangle mesh > three points and one face.
std::vector<uint8_t> OneTriangle()
{
    vt::ChunkWriter w;
    w.begin(0x4000).str("TRI").begin(0x4100);
    w.begin(0x4110).u16(3);
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (float v : points)
        w.f32(v);
    w.end();
    w.begin(0x4120).u16(1).u16(0).u16(1).u16(2).u16(7).end();
    // Closes the mesh, then the named object; each begin needs its end.
    w.end().end();
    return w.data();
}

} // namespace

const char *SetName(EntrySet set) { return set == EntrySet::Basic ? "basic" : "rich"; }

SyntheticLibrary MakeLibrary(EntrySet set, int entries)
{
    SyntheticLibrary lib;
    lib.set = set;
    lib.entries = entries;
    vt::ChunkWriter w;
    for (int i = 0; i < entries; ++i)
        Entry(w, set, i);
    const std::vector<uint8_t> &entryBytes = w.data();
    const uint32_t body = static_cast<uint32_t>(entryBytes.size());

    lib.mli.reserve(body + 6);
    Header(lib.mli, 0x3DAA, body + 6);
    lib.mli.insert(lib.mli.end(), entryBytes.begin(), entryBytes.end());

    // The 3DS file: main chunk > file version, editor chunk > mesh version,
    // the same entries, and one object of one triangle (assimp refuses a
    // file without a face).
    const std::vector<uint8_t> object = OneTriangle();
    // The editor's own header, its version chunk, the entries and the object. With 1000 bytes of
    // entries and an object of 100 this is 1116, and the main chunk, 16 more, is 1132, the size of
    // the whole file. Anything added below must be counted here too.
    const uint32_t editor = 6 + 10 + body + static_cast<uint32_t>(object.size());
    lib.threeDs.reserve(editor + 16);
    Header(lib.threeDs, 0x4D4D, 6 + 10 + editor);
    VersionChunk(lib.threeDs, 0x0002, 3);
    Header(lib.threeDs, 0x3D3D, editor);
    VersionChunk(lib.threeDs, 0x3D3E, 3);
    lib.threeDs.insert(lib.threeDs.end(), entryBytes.begin(), entryBytes.end());
    lib.threeDs.insert(lib.threeDs.end(), object.begin(), object.end());

    lib.chunks = WalkFromMemory(lib.mli.data(), lib.mli.size());
    return lib;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as failure because
    // buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// Any failure ends the process, so a constructed object has its file fully written.
ScratchFile::ScratchFile(const std::vector<uint8_t> &bytes, const char *suffix)
{
    const char *dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vantrel-bench-XXXXXX" + suffix;
    // mkstemps replaces the X's in place, so it needs a writable copy ending in a null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The suffix length tells it how many characters after the X's to leave alone, which preserves
    // the extension.
    const int fd = mkstemps(name.data(), static_cast<int>(std::strlen(suffix)));
    if (fd < 0) {
        std::perror("vantrel bench: mkstemps");
        std::exit(1);
    }
    // The file now exists under its unique name; WriteFile opens it again by path.
    close(fd);
    path_ = name.data();
    if (!WriteFile(path_, bytes)) {
        std::fprintf(stderr, "vantrel bench: cannot write %s\n", path_.c_str());
        std::exit(1);
    }
}

ScratchFile::~ScratchFile() { std::remove(path_.c_str()); }

} // namespace bench
