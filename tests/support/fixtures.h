// Valid material libraries that stand for what the tests build: the
// smallest useful file, everyday materials, every map channel with masks,
// SXP data and automatic reflections, the older chunk forms, and files the
// reader reads without building anything. The damage suite cuts and
// patches each of them; the fuzz seed generator writes them as seeds.
//
// Header only, with no test framework, so that programs outside the test
// suites can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/chunk_writer.h"

namespace vt {

struct Fixture {
    std::string name;
    std::vector<uint8_t> bytes;
    // Where each material entry that the import builds ends, in file order.
    std::vector<size_t> entryEnds;
    // How many bytes the reader reads at most: the first chunk. Bytes after
    // it are never read.
    size_t readEnd = 0;
};

// Test names and messages show a fixture by its name.
inline std::ostream &operator<<(std::ostream &os, const Fixture &f) { return os << f.name; }

namespace fixture_detail {

// A library written entry by entry, remembering where each entry ends.
class LibraryWriter {
public:
    LibraryWriter() { w.begin(0x3DAA); }

    ChunkWriter w;

    // Call after each 0xAFFF entry is closed.
    LibraryWriter &entryDone()
    {
        ends_.push_back(w.size());
        return *this;
    }

    Fixture finish(const std::string &name)
    {
        w.end();
        Fixture f;
        f.name = name;
        f.bytes = w.data();
        f.entryEnds = ends_;
        f.readEnd = f.bytes.size();
        return f;
    }

private:
    std::vector<size_t> ends_;
};

inline void FloatColour(ChunkWriter &w, uint16_t parent, float r, float g, float b)
{
    w.begin(parent).begin(0x0010).f32(r).f32(g).f32(b).end().end();
}

// A map channel with an amount, a file name and a few parameters.
inline void Map(ChunkWriter &w, uint16_t channel, int16_t amount, const std::string &file,
                uint16_t tiling = 0, float scale = 1.0f, float rotation = 0.0f)
{
    w.begin(channel).i16Chunk(0x0030, amount).strChunk(0xA300, file);
    if (tiling)
        w.u16Chunk(0xA351, tiling);
    if (scale != 1.0f)
        w.f32Chunk(0xA354, scale).f32Chunk(0xA356, scale);
    if (rotation != 0.0f)
        w.f32Chunk(0xA35C, rotation);
    w.end();
}

inline void SxpBody(ChunkWriter &w, uint16_t id, size_t size, uint8_t seed)
{
    w.begin(id);
    for (size_t i = 0; i < size; ++i)
        w.u8(static_cast<uint8_t>(seed + i * 13));
    w.end();
}

} // namespace fixture_detail

// The 37-byte file: one material RED with diffuse 255, 0, 0.
inline Fixture SmallestFixture()
{
    fixture_detail::LibraryWriter l;
    l.w.begin(0xAFFF).name("RED").color(0xA020, 255, 0, 0).end();
    l.entryDone();
    return l.finish("smallest");
}

// Everyday materials: byte, float and linear colours, integer and fraction
// percentages, shading modes with the wire-frame rewrite, switches, a
// negative falloff, simple maps.
inline Fixture SampleFixture()
{
    using fixture_detail::FloatColour;
    using fixture_detail::Map;
    fixture_detail::LibraryWriter l;
    ChunkWriter &w = l.w;

    w.begin(0xAFFF).name("RED PLASTIC");
    w.color(0xA010, 51, 8, 8).color(0xA020, 204, 30, 30).color(0xA030, 255, 255, 255);
    w.percent(0xA040, 60).percent(0xA041, 40).i16Chunk(0xA100, 3);
    w.end();
    l.entryDone();

    w.begin(0xAFFF).name("BRASS");
    FloatColour(w, 0xA010, 0.2f, 0.15f, 0.05f);
    FloatColour(w, 0xA020, 0.78f, 0.57f, 0.11f);
    FloatColour(w, 0xA030, 0.99f, 0.94f, 0.81f);
    w.percent(0xA040, 80).begin(0xA041).f32Chunk(0x0031, 0.9f).end().i16Chunk(0xA100, 4);
    Map(w, 0xA200, 60, "BRASS.TGA");
    w.end();
    l.entryDone();

    w.begin(0xAFFF).name("GREEN GLASS");
    w.begin(0xA020).rgbChunk(0x0012, 40, 160, 70).end();
    w.color(0xA010, 10, 40, 18).color(0xA030, 230, 255, 230);
    w.percent(0xA040, 90).percent(0xA050, 70).percent(0xA052, -20);
    w.empty(0xA081).empty(0xA083);
    w.end();
    l.entryDone();

    w.begin(0xAFFF).name("WIRE GRID");
    w.color(0xA020, 180, 180, 180).i16Chunk(0xA100, 0).f32Chunk(0xA087, 2.0f);
    w.end();
    l.entryDone();

    w.begin(0xAFFF).name("CHECKER");
    w.color(0xA020, 128, 128, 128).percent(0xA040, 25);
    Map(w, 0xA200, 100, "CHECKER.GIF", 0, 4.0f, 45.0f);
    Map(w, 0xA230, 10, "BUMPY.TGA");
    w.end();
    l.entryDone();

    w.begin(0xAFFF).name("GLOWING SIGN");
    w.color(0xA020, 250, 220, 60).percent(0xA084, 80).percent(0xA053, 20);
    Map(w, 0xA33D, 100, "SIGN.TGA");
    w.end();
    l.entryDone();

    return l.finish("sample");
}

// Every map channel; masks; texture 2 with SXP data layered over texture 1;
// an automatic cubic reflection, a flat mirror, tints and a reflection
// bitmap.
inline Fixture ChannelsFixture()
{
    using fixture_detail::Map;
    fixture_detail::LibraryWriter l;
    ChunkWriter &w = l.w;

    w.begin(0xAFFF).name("EVERY CHANNEL");
    w.color(0xA010, 20, 20, 30).color(0xA020, 120, 130, 160).color(0xA030, 240, 240, 255);
    w.percent(0xA040, 50).percent(0xA050, 10).percent(0xA053, 40);
    Map(w, 0xA200, 80, "STONE.TGA", 0x0002, 2.0f, 30.0f);
    w.begin(0xA33E).strChunk(0xA300, "STAINS.TGA").u16Chunk(0xA351, 0x0008).end();
    Map(w, 0xA33A, 40, "MARBLE.SXP");
    fixture_detail::SxpBody(w, 0xA321, 32, 3);
    Map(w, 0xA210, 90, "HOLES.GIF");
    w.begin(0xA342).strChunk(0xA300, "EDGE.GIF").end();
    Map(w, 0xA230, 5, "GRAIN.TGA");
    Map(w, 0xA204, 50, "SHEEN.TGA", 0x0010);
    Map(w, 0xA33C, 100, "GLOSS.TGA");
    Map(w, 0xA33D, 70, "EMBERS.TGA");
    w.begin(0xA220).i16Chunk(0x0030, 35).end();
    w.begin(0xA310).u8(4).u8(0).u16(0x0001).i32(256).i32(2).end();
    w.end();
    l.entryDone();

    w.begin(0xAFFF).name("MIRROR");
    w.color(0xA020, 200, 200, 200).percent(0xA040, 95);
    w.begin(0xA220).i16Chunk(0x0030, 100).end();
    w.begin(0xA310).u8(4).u8(0).u16(0x0019).i32(100).i32(1).end();
    w.end();
    l.entryDone();

    w.begin(0xAFFF).name("TINTED TILES");
    w.color(0xA020, 90, 60, 40).percent(0xA053, 50);
    w.begin(0xA200).i16Chunk(0x0030, 100).strChunk(0xA300, "TILES.TGA").u16Chunk(0xA351, 0x0080);
    w.rgbChunk(0xA360, 30, 20, 10).rgbChunk(0xA362, 240, 200, 160).f32Chunk(0xA353, 0.3f).end();
    w.begin(0xA204).strChunk(0xA300, "RGB.TGA").u16Chunk(0xA351, 0x0200);
    w.rgbChunk(0xA364, 200, 10, 10).rgbChunk(0xA366, 10, 200, 10).rgbChunk(0xA368, 10, 10, 200).end();
    w.begin(0xA220).i16Chunk(0x0030, 25).strChunk(0xA300, "SKY.JPG").end();
    w.end();
    l.entryDone();

    return l.finish("channels");
}

// Every slot with a map, a mask and SXP data for both; the decal pass;
// the older tiling and blur forms; every switch; 0x8000, unknown and
// misplaced chunks, a 0x3DFF entry the library walk skips, a name chunk
// with a sub-chunk after its string.
inline Fixture FullFixture()
{
    static const uint16_t kMaps[8] = {0xA200, 0xA33A, 0xA210, 0xA230, 0xA204, 0xA33C, 0xA33D, 0xA220};
    static const uint16_t kMasks[8] = {0xA33E, 0xA340, 0xA342, 0xA344, 0xA348, 0xA346, 0xA34A, 0xA34C};
    static const uint16_t kMapSxp[7] = {0xA320, 0xA321, 0xA322, 0xA324, 0xA325, 0xA326, 0xA328};
    static const uint16_t kMaskSxp[8] = {0xA32A, 0xA32C, 0xA32E, 0xA330, 0xA332, 0xA334, 0xA336, 0xA338};
    static const uint16_t kSwitches[] = {0xA080, 0xA081, 0xA082, 0xA083, 0xA085, 0xA086,
                                         0xA088, 0xA08A, 0xA08C, 0xA08E, 0xA240, 0xA250};
    fixture_detail::LibraryWriter l;
    ChunkWriter &w = l.w;

    w.begin(0xAFFF);
    w.begin(0xA000).str("EVERYTHING").empty(0x0100).end();
    w.color(0xA010, 1, 2, 3).begin(0xA020).rgbChunk(0x0011, 9, 9, 9).rgbChunk(0x0012, 4, 5, 6).end();
    fixture_detail::FloatColour(w, 0xA030, 0.5f, 1.5f, -0.5f);
    w.percent(0xA040, 60).begin(0xA041).f32Chunk(0x0031, 0.3f).end().percent(0xA050, 10);
    w.percent(0xA052, -20).percent(0xA053, 130).begin(0xA084).i16Chunk(0x0030, 5).i16Chunk(0xA252, 7).end();
    for (uint16_t s : kSwitches)
        w.empty(s);
    w.empty(0xA089).f32Chunk(0xA087, 2.5f).i16Chunk(0xA100, 2);
    w.begin(0x8000).percent(0xA040, 1).end();
    w.i16Chunk(0xA252, 3).begin(0x0100).u32(0xDEADBEEF).end();
    w.begin(0xA310).u8(1).u8(1).u16(0x0001).i32(64).i32(3).end(); // before the reflection map: skipped
    for (int s = 0; s < 8; ++s) {
        w.begin(kMaps[s]).i16Chunk(0x0030, static_cast<int16_t>(10 + 10 * s));
        w.strChunk(0xA300, s == 1 ? "NOISE.SXP" : "MAP" + std::to_string(s) + ".TGA");
        w.u16Chunk(s % 2 ? 0xA351 : 0xA350, static_cast<uint16_t>(0x0001 | (0x0002 << (s % 8))));
        w.f32Chunk(s % 2 ? 0xA353 : 0xA352, 4.5f).f32Chunk(0xA354, 2.0f).f32Chunk(0xA356, 0.5f);
        w.f32Chunk(0xA358, 0.25f).f32Chunk(0xA35A, -0.25f).f32Chunk(0xA35C, 90.0f);
        w.rgbChunk(0xA360, 1, 2, 3).rgbChunk(0xA362, 4, 5, 6).rgbChunk(0xA364, 7, 8, 9);
        w.rgbChunk(0xA366, 10, 11, 12).rgbChunk(0xA368, 13, 14, 15);
        w.f32Chunk(0x0031, 0.45f).i16Chunk(0xA252, 90).end();
        w.begin(kMasks[s]).i16Chunk(0x0030, 1).strChunk(0xA300, "MASK.TGA").u16Chunk(0xA351, 0x0008).end();
        if (s < 7)
            fixture_detail::SxpBody(w, kMapSxp[s], 8 + s, static_cast<uint8_t>(s));
        fixture_detail::SxpBody(w, kMaskSxp[s], 5, static_cast<uint8_t>(100 + s));
    }
    w.begin(0xA310).u8(4).u8(0).u16(0x0009).i32(128).i32(2).end();
    w.end();
    l.entryDone();

    w.begin(0x3DFF).name("SKIPPED").end();
    w.begin(0x0100).u8(1).end();

    w.begin(0xAFFF).end(); // an empty entry: the default material
    l.entryDone();

    return l.finish("full");
}

// A library with no entry.
inline Fixture EmptyLibraryFixture()
{
    fixture_detail::LibraryWriter l;
    return l.finish("empty-library");
}

// A first chunk that is no library: the reader reads nothing of it, and
// nothing after it.
inline Fixture NotALibraryFixture()
{
    ChunkWriter w;
    w.begin(0xAFFF).name("NOT READ").color(0xA020, 1, 2, 3).end();
    w.begin(0x3DAA).begin(0xAFFF).name("NOR THIS").end().end();
    Fixture f;
    f.name = "not-a-library";
    f.bytes = w.data();
    f.readEnd = 6; // the header alone
    return f;
}

// A library followed by bytes the reader never reads.
inline Fixture TrailingBytesFixture()
{
    fixture_detail::LibraryWriter l;
    l.w.begin(0xAFFF).name("FIRST").percent(0xA040, 100).end();
    l.entryDone();
    Fixture f = l.finish("trailing-bytes");
    for (uint8_t b : {0xAA, 0x3D, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02})
        f.bytes.push_back(b);
    return f;
}

inline std::vector<Fixture> AllFixtures()
{
    return {SmallestFixture(),     SampleFixture(),      ChannelsFixture(),     FullFixture(),
            EmptyLibraryFixture(), NotALibraryFixture(), TrailingBytesFixture()};
}

// A library of entries that hold their names alone, in this order.
inline std::vector<uint8_t> NamesLibrary(const std::vector<std::string> &names)
{
    ChunkWriter w;
    w.begin(0x3DAA);
    for (const std::string &n : names)
        w.begin(0xAFFF).name(n).end();
    w.end();
    return w.data();
}

} // namespace vt
