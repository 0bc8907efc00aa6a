// `vantrel chunks`: the tree lines of whole files, the decoded leaves, the
// marks of damaged files with their offsets, and the command itself.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/chunk_writer.h"
#include "support/cli_runner.h"
#include "support/fixtures.h"
#include "tools/chunks.h"

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/resource.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace {

using chunks::LineKind;
using vt::ChunkWriter;

chunks::Report Inspect(const std::vector<uint8_t> &bytes) { return chunks::Inspect(bytes.data(), bytes.size()); }

// Splits at each newline and leaves no empty line after a final one: "a\nb\n" gives a and b. The
// tests that take back() of the result count on this to get the "result:" line.
std::vector<std::string> TextLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // Without a further newline, end is npos and the count is huge; substr cuts it down to
        // what is left of the text.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(Chunks, TheSmallestFileAsATree)
{
    // The lengths add up from the inside: the leaf is 6 + 3 = 9, the colour 6 + 9 = 15, the name 6
    // + 4 = 10 with its NUL, the entry 6 + 10 + 15 = 31 and the library 6 + 31 = 37. Each offset
    // is the one before it plus a header of 6, or plus the whole chunk when it has no children.
    const std::string text = chunks::FormatReport(Inspect(vt::SmallestFixture().bytes), "red.mli");
    EXPECT_EQ(TextLines(text), (std::vector<std::string>{
                                   "red.mli: 37 bytes",
                                   "   offset  id          length  chunk",
                                   "        0  0x3DAA          37  material library",
                                   "        6  0xAFFF          31    material entry -> material 1",
                                   "       12  0xA000          10      material name: \"RED\"",
                                   "       22  0xA020          15      diffuse colour",
                                   "       28  0x0011           9        colour (byte): 255 0 0 = 1 0 0",
                                   "result: an import reads the file and builds 1 material",
                               }));
}

// Checks the geometry of the tree and not its words: depths, offsets and lengths have to agree
// with one another on a file with three entries and many kinds of chunk.
TEST(Chunks, EachLineOfAWholeFileLiesInItsParent)
{
    const vt::Fixture f = vt::ChannelsFixture();
    const chunks::Report r = Inspect(f.bytes);
    EXPECT_TRUE(r.whole);
    EXPECT_EQ(r.readResult, 1);
    EXPECT_EQ(r.materialsBuilt, 3);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0].depth, 0);
    EXPECT_EQ(r.lines[0].length, f.bytes.size());
    // The parent of a line is the last line before it one level up; each
    // child lies inside it, after its header, and the children of a parent
    // with no payload fill its body exactly.
    std::vector<uint64_t> filled(r.lines.size(), 0);
    std::vector<size_t> open = {0};
    int entries = 0;
    for (size_t i = 1; i < r.lines.size(); ++i) {
        const chunks::Line &l = r.lines[i];
        ASSERT_EQ(l.kind, LineKind::Chunk) << l.text;
        ASSERT_GE(l.depth, 1);
        ASSERT_LE(static_cast<size_t>(l.depth), open.size());
        // Drops the lines as deep as this one or deeper, which leaves the parent on top. For a
        // line at depth 2, open keeps two items, and back() is the latest line at depth 1.
        open.resize(static_cast<size_t>(l.depth));
        const chunks::Line &parent = r.lines[open.back()];
        EXPECT_GE(l.offset, parent.offset + 6) << l.text;
        EXPECT_LE(l.offset + l.length, parent.offset + parent.length) << l.text;
        // Adds the child's whole length, header included, to its parent's sum, which is compared
        // with the parent's body once the walk is over.
        filled[open.back()] += l.length;
        open.push_back(i);
        entries += l.id == 0xAFFF;
    }
    EXPECT_EQ(entries, 3);
    // A colon in the text marks a line with a decoded value, whose body holds a payload of its
    // own, so its children need not fill it. Lines with no child have a sum of 0 and are passed
    // over too.
    for (size_t i = 0; i < r.lines.size(); ++i)
        if (filled[i] != 0 && r.lines[i].text.find(':') == std::string::npos) {
            // The 6 is the parent's own header. For a colour of 15 bytes with one byte leaf, the
            // sum is 9 = 15 - 6.
            EXPECT_EQ(filled[i], r.lines[i].length - 6u) << r.lines[i].text;
        }
}

// One row of the value table: chunks to put in an entry, and the exact text the inspector has to
// give for one of them. The name serves as the test's name and as the title of the report shown on
// failure.
struct LeafCase {
    const char *name;
    std::function<void(ChunkWriter &)> entry; // children of one entry
    std::string line;                         // the text of the line, from its name on
};

std::ostream &operator<<(std::ostream &os, const LeafCase &c) { return os << c.name; }

class Leaves : public ::testing::TestWithParam<LeafCase> {};

// Writes the case's chunks into a library with one entry and looks for a line whose text equals
// the expected one in full. Line::text holds no offset, id or indent, so a case need not know
// where its chunk lands.
TEST_P(Leaves, DecodeTheirValue)
{
    ChunkWriter w;
    // The entry and the library stay open while the case writes, and the two end() calls after it
    // close them. A case therefore has to close what it opens, or those calls would close its
    // chunks instead.
    w.begin(0x3DAA).begin(0xAFFF);
    GetParam().entry(w);
    w.end().end();
    const chunks::Report r = Inspect(w.data());
    // Holds for the skipped and misplaced chunks in the table as well: a chunk the reader passes
    // over does not make the file broken.
    EXPECT_TRUE(r.whole);
    std::vector<std::string> texts;
    for (const chunks::Line &l : r.lines)
        texts.push_back(l.text);
    // The lines of the library and the entry are in the list too, so the test asks for the text
    // anywhere in it and not at a fixed place.
    EXPECT_NE(std::find(texts.begin(), texts.end(), GetParam().line), texts.end())
        << chunks::FormatReport(r, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Leaves,
    ::testing::Values(
        LeafCase{"float colour", [](ChunkWriter &w) { w.begin(0xA010).begin(0x0010).f32(0.7f).f32(1.5f).f32(-0.5f).end().end(); },
                 "colour (float): 0.7 1.5 -0.5 -> bytes 178 126 129"},
        LeafCase{"float colour out of range",
                 [](ChunkWriter &w) { w.begin(0xA010).begin(0x0010).f32(1e10f).f32(0).f32(1).end().end(); },
                 "colour (float): 1e+10 0 1 -> bytes 0 (out of the integer range) 0 255"},
        LeafCase{"linear colour", [](ChunkWriter &w) { w.begin(0xA020).rgbChunk(0x0012, 51, 0, 255).end(); },
                 "linear colour (byte): 51 0 255 = 0.2 0 1"},
        LeafCase{"integer percentage above 100", [](ChunkWriter &w) { w.percent(0xA040, 232); },
                 "percentage (integer): 232 %"},
        LeafCase{"fraction", [](ChunkWriter &w) { w.begin(0xA050).f32Chunk(0x0031, 0.29f).end(); },
                 "percentage (fraction): 0.29 = 28 %"},
        LeafCase{"fraction out of range", [](ChunkWriter &w) { w.begin(0xA050).f32Chunk(0x0031, 1e30f).end(); },
                 "percentage (fraction): 1e+30 = 0 % (out of the integer range)"},
        LeafCase{"bump amount", [](ChunkWriter &w) { w.begin(0xA230).i16Chunk(0x0030, 5).end(); },
                 "percentage (integer): 5 % (bump amount 20)"},
        // 4 x percentage up to 20 %, 100 above it, as the reader takes it.
        LeafCase{"bump amount at 19", [](ChunkWriter &w) { w.begin(0xA230).i16Chunk(0x0030, 19).end(); },
                 "percentage (integer): 19 % (bump amount 76)"},
        LeafCase{"bump amount at 20", [](ChunkWriter &w) { w.begin(0xA230).i16Chunk(0x0030, 20).end(); },
                 "percentage (integer): 20 % (bump amount 80)"},
        LeafCase{"bump amount at 21", [](ChunkWriter &w) { w.begin(0xA230).i16Chunk(0x0030, 21).end(); },
                 "percentage (integer): 21 % (bump amount 100)"},
        // The amount chunk is taken as it is, in the bump channel too.
        LeafCase{"bump map's amount chunk", [](ChunkWriter &w) { w.begin(0xA230).i16Chunk(0xA252, 30).end(); },
                 "map amount: 30 %"},
        LeafCase{"bump amount as a fraction at 20", [](ChunkWriter &w) { w.begin(0xA230).f32Chunk(0x0031, 0.2f).end(); },
                 "percentage (fraction): 0.2 = 20 % (bump amount 80)"},
        LeafCase{"shading", [](ChunkWriter &w) { w.i16Chunk(0xA100, 0); }, "shading: 0 (wire frame)"},
        LeafCase{"flat shading", [](ChunkWriter &w) { w.i16Chunk(0xA100, 1); }, "shading: 1 (flat)"},
        LeafCase{"gouraud shading", [](ChunkWriter &w) { w.i16Chunk(0xA100, 2); }, "shading: 2 (gouraud)"},
        LeafCase{"phong shading", [](ChunkWriter &w) { w.i16Chunk(0xA100, 3); }, "shading: 3 (phong)"},
        LeafCase{"metal shading", [](ChunkWriter &w) { w.i16Chunk(0xA100, 4); }, "shading: 4 (metal)"},
        LeafCase{"wire size", [](ChunkWriter &w) { w.f32Chunk(0xA087, 2.5f); }, "wire size: 2.5"},
        LeafCase{"tiling flags", [](ChunkWriter &w) { w.begin(0xA200).u16Chunk(0xA351, 0x0282).end(); },
                 "tiling: 0x0282 (mirror, tint, RGB tint)"},
        LeafCase{"tiling with other bits only", [](ChunkWriter &w) { w.begin(0xA200).u16Chunk(0xA351, 0x8000).end(); },
                 "tiling: 0x8000 (other bits 0x8000)"},
        LeafCase{"tiling with flags and other bits", [](ChunkWriter &w) { w.begin(0xA200).u16Chunk(0xA351, 0x8002).end(); },
                 "tiling: 0x8002 (mirror, other bits 0x8000)"},
        LeafCase{"older tiling", [](ChunkWriter &w) { w.begin(0xA200).u16Chunk(0xA350, 0x0001).end(); },
                 "tiling (older): 0x0001 (decal) -> 0x0011"},
        LeafCase{"reflection map tiling", [](ChunkWriter &w) { w.begin(0xA220).u16Chunk(0xA351, 0x0019).end(); },
                 "tiling: 0x0019 (automatic, first frame only, flat mirror)"},
        LeafCase{"older blur", [](ChunkWriter &w) { w.begin(0xA33E).f32Chunk(0xA352, 4.5f).end(); },
                 "blur (older): 4.5 (blur 0.5)"},
        // (9 - 1) / 7 is above 1: the reader keeps it at 1.
        LeafCase{"older blur above its range", [](ChunkWriter &w) { w.begin(0xA33E).f32Chunk(0xA352, 9.0f).end(); },
                 "blur (older): 9 (blur 1)"},
        LeafCase{"rotation", [](ChunkWriter &w) { w.begin(0xA200).f32Chunk(0xA35C, 90.0f).end(); },
                 "rotation: 90 degrees"},
        LeafCase{"tint", [](ChunkWriter &w) { w.begin(0xA200).rgbChunk(0xA360, 255, 0, 51).end(); },
                 "tint colour 1: 255 0 51 = 1 0 0.2"},
        LeafCase{"file name with odd bytes", [](ChunkWriter &w) { w.begin(0xA200).strChunk(0xA300, "A\"\x01.TGA").end(); },
                 "map file name: \"A\\\"\\x01.TGA\""},
        LeafCase{"automatic reflection",
                 [](ChunkWriter &w) {
                     // The 0xA220 chunk has no body, yet it is enough to give the entry a
                     // reflection map, so the 0xA310 chunk after it is decoded. Its flags 0x0011
                     // are the bits 0x0001 and 0x0010, the two names in the expected line.
                     w.begin(0xA220).end().begin(0xA310).u8(4).u8(1).u16(0x0011).i32(256).i32(3).end();
                 },
                 "automatic reflection: shade 4, antialias 1, flags 0x0011 (automatic, flat mirror), size 256, every 3 frames"},
        LeafCase{"automatic reflection before its map", [](ChunkWriter &w) { w.begin(0xA310).u32(0).u32(0).u32(0).end(); },
                 "automatic reflection [before the entry's reflection map: skipped]"},
        LeafCase{"automatic reflection after another map",
                 [](ChunkWriter &w) {
                     // A map in the 0xA200 channel comes first, which does not count as the
                     // reflection map that 0xA310 needs.
                     w.begin(0xA200).strChunk(0xA300, "T.TGA").end();
                     // The same twelve-byte body as in the decoded case above, so the different
                     // result can come only from the chunk before it.
                     w.begin(0xA310).u8(4).u8(1).u16(0x0011).i32(256).i32(3).end();
                 },
                 "automatic reflection [before the entry's reflection map: skipped]"},
        // An empty reflection mask SXP chunk makes no slot, so the entry
        // still has no reflection map.
        LeafCase{"automatic reflection after an empty reflection mask SXP",
                 [](ChunkWriter &w) {
                     w.empty(0xA338).begin(0xA310).u8(4).u8(1).u16(0x0011).i32(256).i32(3).end();
                 },
                 "automatic reflection [before the entry's reflection map: skipped]"},
        LeafCase{"SXP data", [](ChunkWriter &w) { w.begin(0xA321).u32(1).u32(2).end(); },
                 "texture 2 SXP data: 8 bytes of SXP data"},
        LeafCase{"empty SXP data", [](ChunkWriter &w) { w.empty(0xA338); },
                 "reflection mask SXP data: empty, no slot is made"},
        LeafCase{"switch with a body", [](ChunkWriter &w) { w.begin(0xA081).percent(0xA040, 1).end(); },
                 "two-sided [a switch with a body: the body is passed over]"},
        LeafCase{"foreign chunk", [](ChunkWriter &w) { w.begin(0x0100).u32(0x3F800000).end(); },
                 "(unknown) [unknown: skipped] body 00 00 80 3F"},
        LeafCase{"foreign chunk with a longer body",
                 [](ChunkWriter &w) { w.begin(0x1234).u32(0x03020100).u32(0x07060504).u32(0x0B0A0908).end(); },
                 "(unknown) [unknown: skipped] body 00 01 02 03 04 05 06 07 ..."},
        LeafCase{"known chunk in another place", [](ChunkWriter &w) { w.i16Chunk(0xA252, 5); },
                 "map amount [not read in an entry: skipped]"}),
    [](const ::testing::TestParamInfo<LeafCase> &info) {
        // GoogleTest takes letters, digits and underscores in the name of a parameterised test, so
        // other characters become '_': "bump map's amount chunk" turns into
        // bump_map_s_amount_chunk. Names have to stay different from one another after this
        // change, because GoogleTest refuses duplicates.
        std::string n;
        // The cast matters where char is signed: isalnum is undefined for a negative value other
        // than EOF.
        for (const char *p = info.param.name; *p; ++p)
            n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

// One damaged or odd file, the mark its report has to hold, and the verdict of the read. A row
// gives the fields in this order, and the last one may be left out.
struct MarkCase {
    const char *name;
    std::vector<uint8_t> bytes;
    // A Failure is where the read stops, a Break is damage the read can go past for a while, and a
    // Note is a remark on a file that still counts as whole.
    LineKind kind;       // of the mark
    uint64_t offset;     // of the mark
    std::string text;    // a part of the mark's text
    // 1 when the read succeeds, 0 when it fails.
    int readResult;
    // Materials finished before the read ended, so it can be 1 even when the read fails.
    int materialsBuilt;
    // Where a failed read stops, when that is not the mark (a break lets the
    // read go on).
    uint64_t failOffset = kAtTheMark;
    // The largest 64-bit value, which no offset in these files can reach, so it can stand for "the
    // same offset as the mark".
    static constexpr uint64_t kAtTheMark = ~uint64_t{0};
};

std::ostream &operator<<(std::ostream &os, const MarkCase &c) { return os << c.name; }

// Runs a writer function on a fresh ChunkWriter, so that a table row can build its file in place.
// A chunk left open would keep the length 0 that begin() wrote, so the function has to close what
// it opens.
std::vector<uint8_t> Bytes(const std::function<void(ChunkWriter &)> &write)
{
    ChunkWriter w;
    write(w);
    return w.data();
}

// Takes its own copy, so the caller's bytes stay whole and one file can be cut at several places.
// n has to be at most the size, since a larger one would add zero bytes.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n)
{
    bytes.resize(n);
    return bytes;
}

// A library whose entry holds a foreign chunk at 20 that says 1000 bytes;
// the file ends at 30.
std::vector<uint8_t> PastTheEnd()
{
    // The library's header is at 0, the entry at 6, the name at 12 with 8 bytes, and the foreign
    // chunk at 20 with 6 + 4 bytes, which ends at 30. The outer end() calls measure the bytes
    // really written, so the entry and the library have true lengths and 1000 alone is wrong. A
    // reader that believes it goes to 20 + 1000 = 1020.
    return Bytes([](ChunkWriter &w) {
        w.begin(0x3DAA).begin(0xAFFF).name("A").begin(0x1234).u32(1).endWithLength(1000).end().end();
    });
}

std::vector<MarkCase> MarkCases()
{
    const std::vector<uint8_t> red = vt::SmallestFixture().bytes;
    // The cuts of the RED file fall between known offsets: entry at 6, name at 12 with its text at
    // 18, colour at 22, leaf at 28, payload from 34 to 37. Cut to 30, two bytes of the leaf's
    // header are left, so the read fails at 28 while the mark stands at the library. Cut to 22,
    // the entry has used 6 + 10 of its 31 bytes, hence "15 more bytes".
    return {
        {"cut file", Cut(red, 30), LineKind::Break, 0, "the file is cut: this chunk says 37 bytes, the file holds 30", 0, 0, 28},
        {"cut inside a header", Cut(red, 25), LineKind::Failure, 22,
         "the file ends inside a chunk header: 6 bytes were expected, 3 are left", 0, 0},
        {"cut inside a payload", Cut(red, 35), LineKind::Failure, 34,
         "the file ends inside the payload: 3 bytes were expected, 1 are left", 0, 0},
        {"cut before a child", Cut(red, 22), LineKind::Failure, 22,
         "the file ends here; a chunk header (6 bytes) was expected: 0xAFFF material entry at 6 says 15 more bytes", 0, 0},
        {"length below 6", Bytes([](ChunkWriter &w) {
             // The first entry takes 6 + 8 bytes from offset 6, which puts the bad one at 20. The
             // first is complete by then, so one material is built before the failure.
             w.begin(0x3DAA).begin(0xAFFF).name("A").end().begin(0xAFFF).endWithLength(3).end();
         }),
         LineKind::Failure, 20, "chunk 0xAFFF has the length 3, below 6", 0, 1},
        {"child past its parent", Bytes([](ChunkWriter &w) {
             // The colour at 12 says 10 bytes and so ends at 22, but its leaf at 18 is 9 bytes
             // long and ends at 27, 5 past it. The colour has 10 - 6 = 4 bytes to give and the
             // leaf takes 9, so the count passes zero and the read goes on to 27, the end of the
             // file.
             w.begin(0x3DAA).begin(0xAFFF).begin(0xA020).rgbChunk(0x0011, 1, 2, 3).endWithLength(10).end().end();
         }),
         LineKind::Break, 18, "the next chunk (0x0011, 9 bytes) runs 5 bytes past the end of its parent at 12", 0, 0, 27},
        {"payload past its chunk", Bytes([](ChunkWriter &w) {
             // The leaf is closed with the length 7, a body of one byte, and the other two colour
             // bytes follow it. The file does hold all three, so taking the payload succeeds and
             // is marked as a break; the read fails later, at 27, where the file ends.
             w.begin(0x3DAA).begin(0xAFFF).begin(0xA020).begin(0x0011).u8(1).endWithLength(7).u8(2).u8(3).end().end().end();
         }),
         LineKind::Break, 18, "the 3-byte payload runs past the end of the chunk's 1-byte body", 0, 0, 27},
        {"name without a NUL", Bytes([](ChunkWriter &w) {
             // The text is 17 letters long and its NUL is the 18th byte. A name of 16 characters
             // and its NUL takes 17 bytes, so the NUL lies one byte too far.
             w.begin(0x3DAA).begin(0xAFFF).begin(0xA000).bytes("SEVENTEEN_LETTERS", 17).u8(0).end().end().end();
         }),
         LineKind::Failure, 18, "the 17 bytes from here hold no NUL: a material name holds at most 16 characters", 0, 0},
        // Exactly 17 bytes left: the reader takes them all and finds no NUL;
        // the file does not end inside the string.
        {"name without a NUL at the end of the file", Bytes([](ChunkWriter &w) {
             w.begin(0x3DAA).begin(0xAFFF).begin(0xA000).bytes("SEVENTEEN_LETTERS", 17).end().end().end();
         }),
         LineKind::Failure, 18, "the 17 bytes from here hold no NUL: a material name holds at most 16 characters", 0, 0},
        {"file name without a NUL", Bytes([](ChunkWriter &w) {
             // The same limit for a map's file name: 13 letters, with the NUL as the 14th byte,
             // where 12 characters and a NUL are the most. The string starts at 24, after the
             // headers of the library, the entry, the map and the name chunk.
             w.begin(0x3DAA).begin(0xAFFF).begin(0xA200).strChunk(0xA300, "THIRTEEN.CHAR").end().end().end();
         }),
         LineKind::Failure, 24, "the 13 bytes from here hold no NUL: a map file name holds at most 12 characters", 0, 0},
        {"string cut", Cut(red, 20), LineKind::Failure, 20, "the file ends inside the string", 0, 0},
        {"empty colour", Bytes([](ChunkWriter &w) { w.begin(0x3DAA).begin(0xAFFF).empty(0xA030).end().end(); }),
         LineKind::Failure, 12, "an empty colour chunk", 0, 0},
        {"colour without a leaf", Bytes([](ChunkWriter &w) {
             // The colour holds a percentage leaf. The failure is marked at 12, the colour's own
             // offset, and not at 18, where the leaf stands.
             w.begin(0x3DAA).begin(0xAFFF).begin(0xA030).i16Chunk(0x0030, 1).end().end().end();
         }),
         LineKind::Failure, 12, "no colour leaf", 0, 0},
        {"SXP data past the file", Bytes([](ChunkWriter &w) {
             // The body is the stated length without its header, 2147483647 - 6 = 2147483641
             // bytes, while the u32 leaves 4 bytes in the file from offset 18.
             w.begin(0x3DAA).begin(0xAFFF).begin(0xA320).u32(7).endWithLength(0x7FFFFFFF).end().end();
         }),
         LineKind::Failure, 18, "SXP data of 2147483641 bytes: the file holds 4 more", 0, 0},
        {"cut in the last chunk passed over", Cut(Bytes([](ChunkWriter &w) {
             // The foreign chunk runs from 20 to 36 and the file is cut at 32, inside its body.
             // Its length agrees with those of the entry and the library, so the entry comes to
             // its end and one material is built, unlike the 1000-byte chunk below, where none is.
             w.begin(0x3DAA).begin(0xAFFF).name("A").begin(0x1234).u32(1).u32(2).u16(3).end().end().end();
         }), 32),
         LineKind::Failure, 32, "the file ends inside the last chunk passed over", 0, 1},
        // A chunk passed over whose length takes the reader past the end of
        // the file: the file ends before the offset the read fails at.
        {"passed over past the file's end, marked", PastTheEnd(), LineKind::Break, 20,
         "the file is cut: this chunk says 1000 bytes, the file holds 10 of them", 0, 0, 30},
        {"passed over past the file's end, failing", PastTheEnd(), LineKind::Failure, 30,
         "the file ends here, inside the last chunk passed over, whose length takes the reader to 1020", 0, 0},
        {"no library", Bytes([](ChunkWriter &w) { w.begin(0xAFFF).name("X").end(); }), LineKind::Note, 0,
         "the first chunk is no material library", 1, 0},
        {"bytes after the library", Bytes([](ChunkWriter &w) { w.empty(0x3DAA).u16(0x3DAA); }), LineKind::Note, 6,
         "2 bytes after the first chunk are never read", 1, 0},
    };
}

class Marks : public ::testing::TestWithParam<MarkCase> {};

// Checks a case in three steps: the mark is in the report, the verdict fields agree, and for a
// failed read the last line of the printed report names the same offset as the report's field.
TEST_P(Marks, SayWhereAndWhat)
{
    const MarkCase &c = GetParam();
    const chunks::Report r = Inspect(c.bytes);
    bool found = false;
    // Kind, offset and text have to match on one and the same line. Other marks may stand beside
    // it: a cut file can have a break at the library and a failure further on.
    for (const chunks::Line &l : r.lines)
        found = found || (l.kind == c.kind && l.offset == c.offset && l.text.find(c.text) != std::string::npos);
    EXPECT_TRUE(found) << chunks::FormatReport(r, c.name);
    EXPECT_EQ(r.readResult, c.readResult);
    EXPECT_EQ(r.materialsBuilt, c.materialsBuilt);
    // Among these cases the notes alone leave the file whole; a break or a failure does not.
    EXPECT_EQ(r.whole, c.kind == LineKind::Note);
    if (c.readResult == 0) {
        // In most rows the read fails at the mark itself. A break comes before the failure, so
        // those rows give the second offset: 28 for the file cut to 30, whose mark is at 0.
        EXPECT_EQ(r.failOffset, c.failOffset == MarkCase::kAtTheMark ? c.offset : c.failOffset);
        const std::string last = TextLines(chunks::FormatReport(r, c.name)).back();
        // rfind with the position 0 tries the start of the line alone, so this asks whether the
        // line begins with the text. The number of materials that follows is covered by the field
        // above.
        EXPECT_EQ(last.rfind("result: an import fails at offset " + std::to_string(r.failOffset), 0), 0u) << last;
    }
}

// The walk that keeps only the verdict tells what the whole walk tells.
TEST_P(Marks, TheVerdictAloneIsTheWholeWalks)
{
    // Runs both walks over the same bytes and compares them field by field, so a change in one
    // walk that the other lacks shows up here. The verdict keeps no lines, and the whole walk's
    // other five fields have to come out the same.
    const MarkCase &c = GetParam();
    const chunks::Report whole = Inspect(c.bytes);
    const chunks::Report verdict = chunks::Verdict(c.bytes.data(), c.bytes.size());
    EXPECT_TRUE(verdict.lines.empty());
    EXPECT_EQ(verdict.readResult, whole.readResult);
    EXPECT_EQ(verdict.materialsBuilt, whole.materialsBuilt);
    EXPECT_EQ(verdict.whole, whole.whole);
    EXPECT_EQ(verdict.failOffset, whole.failOffset);
    EXPECT_EQ(verdict.failure, whole.failure);
}

INSTANTIATE_TEST_SUITE_P(Damaged, Marks, ::testing::ValuesIn(MarkCases()),
                         [](const ::testing::TestParamInfo<MarkCase> &info) {
                             // The same renaming as for the value cases: "file name without a NUL"
                             // becomes file_name_without_a_NUL.
                             std::string n;
                             for (const char *p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// A switch's body of one byte, too short for a child, is still a body.
TEST(Chunks, ASwitchWithAOneByteBodyIsMarked)
{
    ChunkWriter w;
    // The switch gets the length 7. The switch in the value table has a whole chunk for its body,
    // so this covers the sizes from 1 to 5, where no child header fits.
    w.begin(0x3DAA).begin(0xAFFF).name("S").begin(0xA081).u8(1).end().end().end();
    const chunks::Report r = Inspect(w.data());
    std::vector<std::string> texts;
    for (const chunks::Line &l : r.lines)
        texts.push_back(l.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "two-sided [a switch with a body: the body is passed over]"),
              texts.end())
        << chunks::FormatReport(r, "switch");
}

TEST(Chunks, AfterAChildPastItsParentTheWalkGoesOnAsTheReadersDoes)
{
    // The entry says 6 bytes but holds a name: the library takes the name
    // as its own child and skips it; the read succeeds with one empty
    // material, and the structure is marked broken.
    ChunkWriter w;
    // endWithLength(6) closes the entry, so name() writes into the library. The library is 6 + 6 +
    // 11 = 23 bytes long, with the name at 12, and its count goes 17, 11, 0.
    w.begin(0x3DAA).begin(0xAFFF).endWithLength(6).name("LOST").end();
    const chunks::Report r = Inspect(w.data());
    EXPECT_EQ(r.readResult, 1);
    EXPECT_EQ(r.materialsBuilt, 1);
    EXPECT_TRUE(r.whole); // each count comes out at exactly 0
    // Library, entry and name. The name's depth of 1 shows that it was taken as the library's
    // child and not as the entry's.
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[2].text, "material name [skipped in a library]");
    EXPECT_EQ(r.lines[2].depth, 1);
}

TEST(Chunks, ACountThatPassesZeroCanComeBackToItPastTheEndOfTheFile)
{
    // The first child runs 4 bytes past the library; the 32-bit count is
    // then 2^32 - 4, and a second child of exactly that length brings it
    // to 0: the reader's walk ends there, some 4 GiB past the end of the
    // file, and the read fails at its end. The inspector says so, as the
    // reader does.
    ChunkWriter w;
    // The library says 12 bytes, 6 of them for children. The first child is 10 bytes long, so the
    // count becomes 6 - 10 = -4, or 0xFFFFFFFC in 32 bits, which is the length given to the
    // second. That one has a header alone, from 16 to 22, where the file ends.
    w.begin(0x3DAA).begin(0x0100).u32(0).end().begin(0x0200).endWithLength(0xFFFFFFFCu).endWithLength(12);
    const chunks::Report r = Inspect(w.data());
    EXPECT_EQ(r.readResult, 0);
    EXPECT_FALSE(r.whole);
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[1].kind, LineKind::Break);
    EXPECT_NE(r.lines[1].text.find("runs 4 bytes past the end of its parent"), std::string::npos);
    const std::string last = TextLines(chunks::FormatReport(r, "wrap.mli")).back();
    EXPECT_EQ(last, "result: an import fails at offset 22, after building 0 materials");
    // The library says 12 bytes of a file of 22, but the walk has gone past its end, so a note
    // that the rest is never read would be false here.
    for (const chunks::Line &l : r.lines)
        EXPECT_EQ(l.text.find("never read"), std::string::npos) << "the walk read past the library: " << l.text;
}

// The command as a person runs it.
using vt::CliRun;
// Joins standard error to the output, so the tests below can look for reports and messages in one
// string.
CliRun Vantrel(const std::string &args) { return vt::Vantrel(args, true); }

TEST(ChunksCommand, AWholeFileExitsWithZero)
{
    vt::TempFile file(vt::SmallestFixture().bytes);
    const CliRun r = Vantrel("chunks " + file.path());
    EXPECT_EQ(r.status, 0);
    // The newline at the end of the expected text makes sure that nothing follows the value on its
    // line.
    EXPECT_NE(r.out.find("       12  0xA000          10      material name: \"RED\"\n"), std::string::npos) << r.out;
}

TEST(ChunksCommand, ABrokenFileExitsWithOneAndMarksTheBreak)
{
    vt::TempFile file(Cut(vt::SmallestFixture().bytes, 25));
    const CliRun r = Vantrel("chunks " + file.path());
    EXPECT_EQ(r.status, 1);
    // The newline in front ties the mark to the start of a line. A mark shows "!!" in the id
    // column and leaves the length column blank.
    EXPECT_NE(r.out.find("\n       22  !!                      the file ends inside a chunk header"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("result: an import fails at offset 22, after building 0 materials\n"), std::string::npos)
        << r.out;
}

// The number after `key` in `text`, from `from` on.
double NumberAfter(const std::string &text, const std::string &key, size_t from = 0)
{
    const size_t at = text.find(key, from);
    return at == std::string::npos ? -1.0 : std::stod(text.substr(at + key.size()));
}

TEST(ChunksCommand, ABumpAmountIsTheOneTheImportGives)
{
    // Around the 20 % where the bump channel stops taking 4 x percentage:
    // the amount shown is 10 times the host's amount of channel 8.
    for (int16_t percent : {19, 20, 21}) {
        ChunkWriter w;
        // The closing calls on the next line end the map, the entry and the library. The map has a
        // file name so that the import gives channel 8 a texture, which is what the search below
        // looks for.
        w.begin(0x3DAA).begin(0xAFFF).name("B").begin(0xA230).i16Chunk(0x0030, percent).strChunk(0xA300, "B.TGA");
        w.end().end().end();
        vt::TempFile file(w.data());
        const CliRun chunks = Vantrel("chunks " + file.path());
        const CliRun import = Vantrel("import --no-prompt --json " + file.path());
        ASSERT_EQ(chunks.status, 0) << chunks.out;
        ASSERT_EQ(import.status, 0) << import.out;
        const double shown = NumberAfter(chunks.out, "(bump amount ");
        // Where channel 8 begins in the JSON. The search for the amount starts from here, so that
        // it does not pick up the amount of a channel listed earlier.
        const size_t channel = import.out.find("\"8\": {\"texture\"");
        ASSERT_NE(channel, std::string::npos) << import.out;
        // 19 gives 76, 20 gives 80 and 21 gives 100.
        EXPECT_EQ(shown, percent > 20 ? 100 : percent * 4) << chunks.out;
        // The host's amounts are 7.6, 8 and 10 for the three cases. They are read back from
        // printed decimals, so the comparison leaves a small tolerance.
        EXPECT_NEAR(NumberAfter(import.out, "\"amount\": ", channel) * 10, shown, 1e-4) << percent << " %\n" << import.out;
    }
}

// Tells two kinds of failure apart by exit status: 2 for a command line that is wrong, 1 for a
// file that cannot be read.
TEST(ChunksCommand, UsageAndUnreadableFiles)
{
    EXPECT_EQ(Vantrel("chunks").status, 2);
    EXPECT_EQ(Vantrel("chunks --bogus x.mli").status, 2);
    const CliRun missing = Vantrel("chunks /nonexistent/lib.mli");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("vantrel: /nonexistent/lib.mli: cannot open the file: No such file or directory\n"),
              std::string::npos)
        << missing.out;
#if !defined(_WIN32)
    // On a POSIX system a folder can be opened for reading and fails at the first read, so the
    // message says "read" where the missing file's says "open".
    const CliRun folder = Vantrel("chunks .");
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.out.find("vantrel: .: cannot read the file: Is a directory\n"), std::string::npos) << folder.out;
#endif
}

// With its output and its messages in one place, a file's message comes
// between the reports of the files before and after it, as the files were
// named.
TEST(ChunksCommand, AMessageComesBetweenTheReports)
{
    vt::TempFile file(vt::SmallestFixture().bytes);
    // Built from the name of a temporary file that exists, so the path is in a real folder and the
    // file itself is what is missing.
    const std::string missing = file.path() + ".missing";
    const CliRun r = Vantrel("chunks " + file.path() + " " + missing + " " + file.path());
    // One bad file is enough for status 1, even though the other two are reported in full.
    EXPECT_EQ(r.status, 1);
    const std::string report = Vantrel("chunks " + file.path()).out;
    const std::string message = "vantrel: " + missing + ": cannot open the file: No such file or directory\n";
    // Standard output into a pipe is normally held in a buffer while standard error is not, so the
    // order is right only if a report is written out before the next message. The comparison is
    // exact, so nothing may stand between the parts either.
    EXPECT_EQ(r.out, report + message + report);
}

TEST(ChunksCommand, AFailedImportPointsToIt)
{
    // The same cut as in the test of a broken file, so the import has to name the same offset, 22,
    // as the inspector does.
    vt::TempFile file(Cut(vt::SmallestFixture().bytes, 25));
    const CliRun r = Vantrel("import --no-prompt " + file.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("vantrel: " + file.path() +
                         ": the import failed at offset 22; to see its chunks: vantrel chunks " + file.path() + "\n"),
              std::string::npos)
        << r.out;
}

#if !defined(_WIN32)
// A name quoted for a POSIX shell.
std::string ShellQuoted(const std::string &s)
{
    std::string quoted = "'";
    for (char ch : s)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

// The message of a failed import is one line, whatever the file's name,
// with a name that holds control bytes shown escaped; the command it
// suggests works as it stands, typed at the shell (bash, for a name with
// control bytes), for a name that starts with a dash or holds what the
// shell would take apart; the report names the file as the message does.
TEST(ChunksCommand, TheSuggestedCommandWorksForAnyName)
{
    const std::vector<uint8_t> cut = Cut(vt::SmallestFixture().bytes, 25);
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel_names_XXXXXX";
    // mkdtemp replaces the X's inside dir itself, so dir holds the real folder name from here on.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    // The file's real bytes, and the form the program prints them in, which is in double quotes
    // and escaped when the name holds control characters.
    struct Name {
        std::string name;
        std::string shown;
    };
    // The plain names, "M\xC3\xBCller.mli" among them, are shown as they are. "\xC2\x9B" is a
    // control character too, although both its bytes are above 0x7F, so it is escaped. Its literal
    // is split in two because a hex escape would otherwise take in the digit 2 that follows.
    for (const Name &n : std::vector<Name>{{"-cut.mli", "-cut.mli"},
                                           {"my lib.mli", "my lib.mli"},
                                           {"it's $HOME; *.mli", "it's $HOME; *.mli"},
                                           {"plain.mli", "plain.mli"},
                                           {"M\xC3\xBCller.mli", "M\xC3\xBCller.mli"},
                                           {"\xC2\x9B" "2Jcsi.mli", "\"\\xC2\\x9B" "2Jcsi.mli\""},
                                           {"two\nlines.mli", "\"two\\nlines.mli\""},
                                           {"\x1B]0;title\x07\x1B[31mred.mli", "\"\\x1B]0;title\\x07\\x1B[31mred.mli\""},
                                           {"tab\there's \"it\\\x7F.mli", "\"tab\\there's \\\"it\\\\\\x7F.mli\""}}) {
        const std::string path = dir + "/" + n.name;
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(cut.data(), 1, cut.size(), f);
        std::fclose(f);
        // Run from the folder, so that the name stands alone.
        const std::string bin = std::string("\"") + VANTREL_BIN_DIR + "/vantrel\"";
        // "--" ends the options, so that "-cut.mli" is taken as a file. The order of the
        // redirections matters: standard error goes to the pipe first and standard output is
        // dropped after that, so r.out holds the message alone.
        const CliRun r = vt::RunCommand("cd " + ShellQuoted(dir) + " && " + bin + " import --no-prompt -- " +
                                        ShellQuoted(n.name) + " 2>&1 >/dev/null");
        EXPECT_EQ(r.status, 1) << n.shown;
        const std::string lead =
            "vantrel: " + n.shown + ": the import failed at offset 22; to see its chunks: vantrel chunks ";
        ASSERT_EQ(r.out.compare(0, lead.size(), lead), 0) << r.out;
        // What follows the lead, without the newline at its end, is the argument the program
        // suggests, with whatever quoting it chose. The ASSERT above makes sure the lead is there
        // before it is cut off.
        const std::string suggested = r.out.substr(lead.size(), r.out.size() - lead.size() - 1);
        EXPECT_EQ(r.out.back(), '\n') << r.out;
        // The cast keeps bytes such as 0xC3 from counting as control characters: where char is
        // signed they are negative and so below 0x20.
        EXPECT_EQ(std::count_if(suggested.begin(), suggested.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
                  0)
            << suggested;
        // The suggested text goes in unquoted, as a person would paste it. The whole script is
        // then quoted once more, so that the shell which starts bash hands it over as one word and
        // leaves the inner quoting to bash.
        const CliRun shown = vt::RunCommand(
            "bash -c " + ShellQuoted("cd " + ShellQuoted(dir) + " && " + bin + " chunks " + suggested + " 2>&1"));
        EXPECT_EQ(shown.status, 1) << n.shown << ": " << suggested << "\n" << shown.out;
        // Shows that the suggested argument reached the same file: the report begins with the name
        // as the message showed it, and with its size of 25 bytes.
        EXPECT_EQ(shown.out.rfind(n.shown + ": " + std::to_string(cut.size()) + " bytes\n", 0), 0u)
            << n.shown << ": " << suggested << "\n" << shown.out;
        // The file has to go before the next round ends in rmdir, which removes an empty folder
        // only.
        std::remove(path.c_str());
    }
    rmdir(dir.c_str());
}
#endif

#if !defined(_WIN32) && !defined(VANTREL_ADDRESS_SANITIZER)
// `vantrel` run as a child with its standard output thrown away and its
// standard error kept: its exit status, what it said and its peak memory.
struct MeasuredRun {
    // Stays -1 when the program could not be started or was ended by a signal.
    int status = -1;
    std::string said;
    // Taken from ru_maxrss, which Linux gives in KiB.
    long peakKiB = 0;
};

// Starts the program with fork and execv and waits with wait4, which gives the resource use of
// this one child. No shell stands between, so arguments need no quoting and the peak is the
// program's own.
MeasuredRun RunMeasured(const std::vector<std::string> &args)
{
    MeasuredRun run;
    vt::TempFile message({}, ".txt");
    // argv points into the strings of args, which outlive the call. execv takes pointers to
    // non-const char, hence the casts, and does not change the text.
    std::vector<char *> argv{const_cast<char *>("vantrel")};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        const int none = open("/dev/null", O_RDWR);
        // TempFile has already made this file, empty, so there is no need to create it here.
        const int err = open(message.path().c_str(), O_WRONLY | O_TRUNC);
        dup2(none, STDIN_FILENO);
        dup2(none, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(VANTREL_BIN_DIR "/vantrel", argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and the flushing of
        // output buffers copied from the test program, which would otherwise print twice. 127 is
        // the shell's usual status for a command that cannot be run.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // On this path peakKiB stays 0, which would pass an upper limit, so a test has to check the
    // status as well.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return run;
    run.status = WEXITSTATUS(status);
    // The child has ended by now, so its messages are complete in the file.
    std::ifstream in(message.path());
    run.said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    run.peakKiB = usage.ru_maxrss;
    return run;
}

// Telling why an import failed takes about the file's bytes in memory, not
// a report of its chunks (four to eleven times the bytes): a
// library of two million empty chunks, cut at its end.
TEST(ChunksCommand, AFailedImportsMessageTakesAboutTheFilesBytes)
{
    ChunkWriter w;
    w.begin(0x3DAA);
    for (int i = 0; i < 2000000; ++i)
        w.empty(0x1234);
    w.end();
    // Two million headers of 6 bytes and the library's own make 12,000,006 bytes. Taking off 6
    // removes the last chunk exactly, so the read finds no header at 12,000,000, the size of the
    // cut file and the offset expected in the message.
    const std::vector<uint8_t> cut = Cut(w.data(), w.data().size() - 6);
    vt::TempFile file(cut);
    const MeasuredRun r = RunMeasured({"import", "--no-prompt", file.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.said.find(": the import failed at offset " + std::to_string(cut.size()) +
                          "; to see its chunks: vantrel chunks "),
              std::string::npos)
        << r.said;
    const long fileKiB = static_cast<long>(cut.size() / 1024);
    // Four times the file and 16 MiB for the program itself: 4 x 11718 + 16384 = 63256 KiB here. A
    // report kept in memory at the upper sizes named above would go well past it.
    EXPECT_LT(r.peakKiB, 4 * fileKiB + 16 * 1024) << "file " << fileKiB << " KiB";
}

// The report is written as it is made: a file of two million empty chunks,
// half of them inside one entry, is inspected in about its own bytes.
TEST(ChunksCommand, TheReportOfALargeFileTakesAboutTheFilesBytes)
{
    ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).name("ONE");
    for (int i = 0; i < 1000000; ++i)
        w.empty(0x1234);
    // Closes the entry, so the second million are children of the library. Both levels of the walk
    // are thus tried with a long run of chunks.
    w.end();
    for (int i = 0; i < 1000000; ++i)
        w.empty(0x1234);
    w.end();
    vt::TempFile file(w.data());
    const MeasuredRun r = RunMeasured({"chunks", file.path()});
    // Unknown chunks are skipped and do not count as damage, so the status is 0 and nothing is
    // said on standard error.
    EXPECT_EQ(r.status, 0) << r.said;
    EXPECT_EQ(r.said, "");
    const long fileKiB = static_cast<long>(w.data().size() / 1024);
    // The file is 6 + 6 + 10 + 12,000,000 bytes, so the limit comes out at 63256 KiB, as in the
    // test before.
    EXPECT_LT(r.peakKiB, 4 * fileKiB + 16 * 1024) << "file " << fileKiB << " KiB";
}
#endif

} // namespace
