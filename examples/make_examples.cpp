// Writes the bundled example libraries: sample.mli, a few everyday
// materials, and channels.mli, materials that use every map channel, masks,
// a composite, SXP data, tints and automatic reflections.
//
//   make_examples OUTDIR
#include <cstdio>
#include <string>
#include <vector>

#include "support/chunk_writer.h"

namespace {

using vt::ChunkWriter;

// Chunk identifiers used below.
enum : uint16_t {
    // These ids nest as the writers below open them: one LIBRARY holds the ENTRY chunks, an ENTRY
    // holds colours, percentages and channels, and the MAP_ ids appear only inside a channel or
    // mask chunk.
    LIBRARY = 0x3DAA,
    ENTRY = 0xAFFF,
    AMBIENT = 0xA010,
    DIFFUSE = 0xA020,
    SPECULAR = 0xA030,
    COLOR_F = 0x0010,
    COLOR_LINEAR = 0x0012,
    PCT_F = 0x0031,
    SHININESS = 0xA040,
    SHIN_STRENGTH = 0xA041,
    TRANSPARENCY = 0xA050,
    FALLOFF = 0xA052,
    REFLECT_BLUR = 0xA053,
    SELF_ILLUM = 0xA084,
    TWO_SIDED = 0xA081,
    ADDITIVE = 0xA083,
    WIRE_SIZE = 0xA087,
    SHADING = 0xA100,
    TEXTURE1 = 0xA200,
    TEXTURE2 = 0xA33A,
    OPACITY_MAP = 0xA210,
    BUMP_MAP = 0xA230,
    SPECULAR_MAP = 0xA204,
    SHININESS_MAP = 0xA33C,
    SELF_ILLUM_MAP = 0xA33D,
    REFLECTION_MAP = 0xA220,
    TEXTURE1_MASK = 0xA33E,
    OPACITY_MASK = 0xA342,
    TEXTURE2_SXP = 0xA321,
    REFLECTION_AUTO = 0xA310,
    MAP_FILE = 0xA300,
    MAP_TILING = 0xA351,
    MAP_BLUR = 0xA353,
    MAP_USCALE = 0xA354,
    MAP_VSCALE = 0xA356,
    MAP_UOFFSET = 0xA358,
    MAP_VOFFSET = 0xA35A,
    MAP_ROTATION = 0xA35C,
    MAP_TINT1 = 0xA360,
    MAP_TINT2 = 0xA362,
    PCT_I = 0x0030,
};

// Defaults are the neutral values that WriteMap leaves out. Field order matters, because callers
// fill this by position: {"CHECKER.GIF", 100, 0, 4, 4, 0, 0, 45} means amount 100, no tiling
// flags, scale 4 by 4, no offset, rotation 45.
struct Map {
    std::string file;
    int16_t amount = 100;
    uint16_t tiling = 0;
    float uScale = 1, vScale = 1, uOffset = 0, vOffset = 0, rotation = 0;
};

void WriteMap(ChunkWriter &w, uint16_t channel, const Map &m)
{
    // The channel chunk stays open until the end() at the bottom, so the optional chunks nest
    // inside it. Amount and file name are written even at their defaults, so a channel lacking
    // either has to be written by hand.
    w.begin(channel).i16Chunk(PCT_I, m.amount).strChunk(MAP_FILE, m.file);
    if (m.tiling)
        w.u16Chunk(MAP_TILING, m.tiling);
    // Exact comparison is enough here: 1 and 0 are exact floats, and an untouched default compares
    // equal.
    if (m.uScale != 1)
        w.f32Chunk(MAP_USCALE, m.uScale);
    if (m.vScale != 1)
        w.f32Chunk(MAP_VSCALE, m.vScale);
    if (m.uOffset != 0)
        w.f32Chunk(MAP_UOFFSET, m.uOffset);
    if (m.vOffset != 0)
        w.f32Chunk(MAP_VOFFSET, m.vOffset);
    if (m.rotation != 0)
        w.f32Chunk(MAP_ROTATION, m.rotation);
    w.end();
}

void FloatColor(ChunkWriter &w, uint16_t parent, float r, float g, float b)
{
    // Two chunks are opened, the parent and the float colour inside it, hence the two end() calls.
    w.begin(parent).begin(COLOR_F).f32(r).f32(g).f32(b).end().end();
}

std::vector<uint8_t> Sample()
{
    ChunkWriter w;
    w.begin(LIBRARY);

    w.begin(ENTRY).name("RED PLASTIC");
    w.color(AMBIENT, 51, 8, 8).color(DIFFUSE, 204, 30, 30).color(SPECULAR, 255, 255, 255);
    w.percent(SHININESS, 60).percent(SHIN_STRENGTH, 40).i16Chunk(SHADING, 3);
    w.end();

    w.begin(ENTRY).name("BRASS");
    FloatColor(w, AMBIENT, 0.2f, 0.15f, 0.05f);
    FloatColor(w, DIFFUSE, 0.78f, 0.57f, 0.11f);
    FloatColor(w, SPECULAR, 0.99f, 0.94f, 0.81f);
    // The strength is stored as a float percentage, 0.9, where the other entries go through
    // percent(), so both forms occur in the file.
    w.percent(SHININESS, 80).begin(SHIN_STRENGTH).f32Chunk(PCT_F, 0.9f).end();
    w.i16Chunk(SHADING, 4);
    WriteMap(w, TEXTURE1, {"BRASS.TGA", 60});
    w.end();

    w.begin(ENTRY).name("GREEN GLASS");
    w.begin(DIFFUSE).rgbChunk(COLOR_LINEAR, 40, 160, 70).end();
    w.color(AMBIENT, 10, 40, 18).color(SPECULAR, 230, 255, 230);
    // The negative falloff exercises sign handling: the reader's fuzz check expects a finished
    // record to hold a non-negative falloff, INT16_MIN aside.
    w.percent(SHININESS, 90).percent(TRANSPARENCY, 70).percent(FALLOFF, -20);
    w.empty(TWO_SIDED).empty(ADDITIVE);
    w.end();

    w.begin(ENTRY).name("WIRE GRID");
    // Shading 0 is the wire frame case, which the reader rewrites, so no finished record keeps 0.
    w.color(DIFFUSE, 180, 180, 180).i16Chunk(SHADING, 0).f32Chunk(WIRE_SIZE, 2.0f);
    w.end();

    w.begin(ENTRY).name("CHECKER");
    w.color(DIFFUSE, 128, 128, 128).percent(SHININESS, 25);
    WriteMap(w, TEXTURE1, {"CHECKER.GIF", 100, 0, 4, 4, 0, 0, 45});
    WriteMap(w, BUMP_MAP, {"BUMPY.TGA", 10});
    w.end();

    w.begin(ENTRY).name("GLOWING SIGN");
    w.color(DIFFUSE, 250, 220, 60).percent(SELF_ILLUM, 80).percent(REFLECT_BLUR, 20);
    WriteMap(w, SELF_ILLUM_MAP, {"SIGN.TGA", 100});
    w.end();

    // Closes LIBRARY; each entry has already closed itself, so nothing is open when the bytes are
    // taken.
    w.end();
    return w.data();
}

std::vector<uint8_t> Channels()
{
    ChunkWriter w;
    w.begin(LIBRARY);

    // Every channel; texture 1 masked and layered with an SXP texture 2;
    // an automatic cubic reflection.
    w.begin(ENTRY).name("EVERY CHANNEL");
    w.color(AMBIENT, 20, 20, 30).color(DIFFUSE, 120, 130, 160).color(SPECULAR, 240, 240, 255);
    w.percent(SHININESS, 50).percent(TRANSPARENCY, 10).percent(REFLECT_BLUR, 40);
    // Every optional field differs from its default, so WriteMap emits all six optional chunks.
    WriteMap(w, TEXTURE1, {"STONE.TGA", 80, 0x0002, 2, 2, 0.25f, 0.5f, 30});
    // The mask follows its channel as a sibling, since WriteMap has already closed TEXTURE1. It is
    // written by hand because it carries no amount.
    w.begin(TEXTURE1_MASK).strChunk(MAP_FILE, "STAINS.TGA").u16Chunk(MAP_TILING, 0x0008).end();
    WriteMap(w, TEXTURE2, {"MARBLE.SXP", 40});
    w.begin(TEXTURE2_SXP);
    // Gives 32 distinct bytes, 3, 10, 17 and so on up to 31 * 7 + 3 = 220, so none wraps.
    for (int i = 0; i < 32; ++i)
        w.u8(static_cast<uint8_t>(i * 7 + 3));
    w.end();
    WriteMap(w, OPACITY_MAP, {"HOLES.GIF", 90});
    w.begin(OPACITY_MASK).strChunk(MAP_FILE, "EDGE.GIF").end();
    WriteMap(w, BUMP_MAP, {"GRAIN.TGA", 5});
    WriteMap(w, SPECULAR_MAP, {"SHEEN.TGA", 50, 0x0010});
    WriteMap(w, SHININESS_MAP, {"GLOSS.TGA", 100});
    WriteMap(w, SELF_ILLUM_MAP, {"EMBERS.TGA", 70});
    // No file name is given here; the automatic reflection data follows in its own chunk.
    w.begin(REFLECTION_MAP).i16Chunk(PCT_I, 35).end();
    w.begin(REFLECTION_AUTO).u8(4).u8(0).u16(0x0001).i32(256).i32(2).end();
    w.end();

    // A flat-mirror reflection, made for the first frame only.
    w.begin(ENTRY).name("MIRROR");
    w.color(DIFFUSE, 200, 200, 200).percent(SHININESS, 95);
    w.begin(REFLECTION_MAP).i16Chunk(PCT_I, 100).end();
    w.begin(REFLECTION_AUTO).u8(4).u8(0).u16(0x0019).i32(100).i32(1).end();
    w.end();

    // Tinted maps and a reflection bitmap.
    w.begin(ENTRY).name("TINTED TILES");
    w.color(DIFFUSE, 90, 60, 40).percent(REFLECT_BLUR, 50);
    // Written by hand because Map has no fields for tints or blur; the chunk stays open through
    // the next statement.
    w.begin(TEXTURE1).i16Chunk(PCT_I, 100).strChunk(MAP_FILE, "TILES.TGA").u16Chunk(MAP_TILING, 0x0080);
    w.rgbChunk(MAP_TINT1, 30, 20, 10).rgbChunk(MAP_TINT2, 240, 200, 160).f32Chunk(MAP_BLUR, 0.3f).end();
    w.begin(REFLECTION_MAP).i16Chunk(PCT_I, 25).strChunk(MAP_FILE, "SKY.JPG").end();
    w.end();

    w.end();
    return w.data();
}

bool Write(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // A short write counts as failure. fclose is the left operand below, so the file is closed
    // even then, and an error while flushing buffered bytes is reported too.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples OUTDIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    // The folder must already exist, as fopen does not create it. If the first write fails the
    // second is not tried; if the second fails, sample.mli stays behind.
    if (!Write(dir + "sample.mli", Sample()) || !Write(dir + "channels.mli", Channels())) {
        std::fprintf(stderr, "make_examples: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
