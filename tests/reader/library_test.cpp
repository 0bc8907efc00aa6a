// The library walk, the entry walk, names, and what ends a read.
#include <cctype>
#include <cstring>
#include <functional>

#include "reader/stream.h"
#include "reader_support.h"

namespace {

using rt::Outcome;
using rt::Read;
using rt::ReadEntry;
using rt::ReadResult;
using vt::ChunkWriter;

// Adds nothing to ReaderTest. It gives the tests below a suite name of their own.
class Library : public rt::ReaderTest {};

// One library with one entry that has a name and a diffuse colour. The tests below compare its
// bytes, read it from memory and from disk, and cut it at each length.
std::vector<uint8_t> SmallestFile()
{
    ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).name("RED").color(0xA020, 255, 0, 0).end().end();
    return w.data();
}

// Lengths count their own six-byte header, and numbers are stored low byte first. From the inside
// out: the colour leaf is 6 + 3 = 9, the diffuse chunk 6 + 9 = 15, the name 6 + 4 = 10, the entry
// 6 + 10 + 15 = 31 and the library 6 + 31 = 37.
TEST_F(Library, SmallestFileHasTheListedBytes)
{
    const std::vector<uint8_t> expected = {
        0xAA, 0x3D, 0x25, 0x00, 0x00, 0x00,                               // library, 37
        0xFF, 0xAF, 0x1F, 0x00, 0x00, 0x00,                               // entry, 31
        0x00, 0xA0, 0x0A, 0x00, 0x00, 0x00, 0x52, 0x45, 0x44, 0x00,       // name RED
        0x20, 0xA0, 0x0F, 0x00, 0x00, 0x00,                               // diffuse, 15
        0x11, 0x00, 0x09, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00};            // 255, 0, 0
    EXPECT_EQ(SmallestFile(), expected);
}

TEST_F(Library, SmallestFileYieldsOneMaterial)
{
    const Outcome o = Read(SmallestFile());
    EXPECT_EQ(o.result, 1);
    ASSERT_EQ(o.entries.size(), 1u);
    // The expectation starts from the defaults, so a field the file does not mention must keep its
    // default.
    MaterialRecord expected = rt::DefaultRecord();
    std::strcpy(expected.name, "RED");
    expected.diffuse = RGB24{255, 0, 0};
    rt::ExpectRecordEq(expected, o.entries[0].record);
    for (const auto &slot : o.entries[0].slots)
        EXPECT_FALSE(slot.has_value());
}

// Calls ParseChunk directly on an ordinary FILE, so the result does not rest on the memory stream
// behind Read.
TEST_F(Library, SmallestFileFromADiskFile)
{
    vt::TempFile file(SmallestFile());
    FILE *f = std::fopen(file.path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ParseChunk(f, nullptr), 1);
    std::fclose(f);
    ASSERT_EQ(rt::Captured().size(), 1u);
    EXPECT_STREQ(rt::Captured()[0].record.name, "RED");
}

// The cuts run from 0 to 36 bytes. Even the longest one lacks the last colour byte, and an entry
// reaches the builder after its children have been read, so nothing is captured.
TEST_F(Library, EveryCutOfTheSmallestFileFails)
{
    const std::vector<uint8_t> whole = SmallestFile();
    for (size_t n = 0; n < whole.size(); ++n) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        const Outcome o = Read(cut);
        EXPECT_EQ(o.result, 0) << "cut at " << n;
        EXPECT_TRUE(o.entries.empty()) << "cut at " << n;
    }
}

// A library that is just a header of length 6 is valid and differs from an empty file, which has
// no header to read and fails.
TEST_F(Library, EmptyLibrary)
{
    ChunkWriter w;
    w.empty(0x3DAA);
    const Outcome o = Read(w);
    EXPECT_EQ(o.result, 1);
    EXPECT_TRUE(o.entries.empty());
}

TEST_F(Library, EmptyFileFails) { EXPECT_EQ(Read(std::vector<uint8_t>{}).result, 0); }

// A first chunk that is not a library is no error: the result is 1, and the entry inside it is not
// searched for.
TEST_F(Library, UnknownFirstChunkReadsNothing)
{
    ChunkWriter w;
    w.begin(0x4D4D).begin(0xAFFF).name("X").end().end();
    const Outcome o = Read(w);
    EXPECT_EQ(o.result, 1);
    EXPECT_TRUE(o.entries.empty());
}

// The first library is empty, so an entry in the result could come just from the second one.
TEST_F(Library, OnlyTheFirstChunkIsRead)
{
    ChunkWriter w;
    w.empty(0x3DAA).begin(0x3DAA).begin(0xAFFF).name("LATER").end().end();
    const Outcome o = Read(w);
    EXPECT_EQ(o.result, 1);
    EXPECT_TRUE(o.entries.empty());
}

// A first chunk that has a handler somewhere inside a library is taken like
// one without a handler: nothing is read, built, allocated or written.
class FirstChunkWithAHandler : public rt::ReaderTest, public ::testing::WithParamInterface<uint16_t> {};

// Each identifier gets a body that fits it, with values such as 77 or 9, 9, 9, so that a handler
// run by mistake would read it successfully and leave a trace in the record or the scratch values.
TEST_P(FirstChunkWithAHandler, IsNotRead)
{
    const uint16_t id = GetParam();
    ChunkWriter w;
    w.begin(id);
    switch (id) {
    case 0xA000:
    case 0xA300: w.str("NAME"); break;
    case 0x0011:
    case 0x0012: w.rgb(9, 9, 9); break;
    case 0x0030:
    case 0xA252: w.i16(77); break;
    case 0x0031:
    case 0xA087: w.f32(0.77f); break;
    case 0xA100: w.i16(0); break;
    // The fields add up to 1 + 1 + 2 + 4 + 4 = 12 bytes, the payload size the chunk table gives
    // for 0xA310.
    case 0xA310: w.u8(1).u8(1).u16(1).i32(7).i32(7); break;
    case 0xA320:
    case 0xA32A: w.u32(0x11111111); break;
    case 0xA351: w.u16(0xFFFF); break;
    // The remaining identifiers get a body of child chunks, which would set a name, a colour, a
    // percentage and a file name if it were walked.
    default: w.name("INNER").color(0xA020, 9, 9, 9).percent(0x0030, 77).begin(0xA300).str("F.TGA").end(); break;
    }
    w.end();

    MaterialRecord before;
    // Copied with memcpy because the check below compares raw memory. A plain struct copy need not
    // carry over padding bytes.
    std::memcpy(&before, &materialRecord, sizeof before);
    const ReaderScratch scratch = readerScratch;
    const Outcome o = Read(w);
    EXPECT_EQ(o.result, 1);
    EXPECT_TRUE(o.entries.empty());
    EXPECT_EQ(std::memcmp(&before, &materialRecord, sizeof before), 0);
    EXPECT_EQ(readerScratch.lastPercent, scratch.lastPercent);
    EXPECT_EQ(readerScratch.lastColor, scratch.lastColor);
    EXPECT_EQ(readerScratch.lastLinearColor, scratch.lastLinearColor);
    EXPECT_EQ(readerScratch.stringLimit, scratch.stringLimit);
    // No memory block may be held after the read, so no map or mask was allocated for the ignored
    // chunk.
    EXPECT_EQ(ReaderMemoryUse().blocks, 0);
}

INSTANTIATE_TEST_SUITE_P(Identifiers, FirstChunkWithAHandler,
                         ::testing::Values(0xAFFF, 0x3DFF, 0xA000, 0xA010, 0xA020, 0xA040, 0xA084, 0xA080,
                                           0xA081, 0xA087, 0xA100, 0x8000, 0xA200, 0xA220, 0xA33E, 0xA320,
                                           0xA32A, 0xA310, 0xA300, 0xA351, 0x0011, 0x0012, 0x0030, 0x0031,
                                           0xA252),
                         [](const ::testing::TestParamInfo<uint16_t> &info) {
                             char name[8];
                             // GoogleTest allows just letters, digits and underscores in these
                             // names. "x" with four hex digits and the NUL takes 6 of the 8 bytes.
                             std::snprintf(name, sizeof name, "x%04X", info.param);
                             return std::string(name);
                         });

// The stated length of 1000 makes the reader look for a third child where the file has ended. The
// read fails there, but the two entries finished earlier have already gone to the builder and
// stay.
TEST_F(Library, LongerThanTheFileBuildsItsEntriesThenFails)
{
    ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).name("ONE").end().begin(0xAFFF).name("TWO").end();
    w.endWithLength(1000);
    const Outcome o = Read(w);
    EXPECT_EQ(o.result, 0);
    ASSERT_EQ(o.entries.size(), 2u);
    EXPECT_STREQ(o.entries[0].record.name, "ONE");
    EXPECT_STREQ(o.entries[1].record.name, "TWO");
}

// Entries are read one after another into the same record, so whatever the first one sets would
// show in the second if the reader did not reset it.
TEST_F(Library, EachEntryStartsFromTheDefaults)
{
    ChunkWriter w;
    w.begin(0x3DAA);
    w.begin(0xAFFF)
        .name("FIRST")
        .color(0xA010, 1, 2, 3)
        .percent(0xA040, 80)
        .percent(0xA041, 40)
        .percent(0xA050, 30)
        .empty(0xA081)
        .i16Chunk(0xA100, 2)
        .f32Chunk(0xA087, 3.0f)
        .begin(0xA200)
        .strChunk(0xA300, "A.TGA")
        .end()
        .end();
    w.begin(0xAFFF).name("SECOND").end();
    w.end();
    const Outcome o = Read(w);
    EXPECT_EQ(o.result, 1);
    ASSERT_EQ(o.entries.size(), 2u);
    // Confirms that the first entry really moved these values off their defaults; otherwise the
    // comparison of the second would prove little.
    EXPECT_EQ(o.entries[0].record.shininess, 80);
    EXPECT_EQ(o.entries[0].record.transparency, 30);
    ASSERT_TRUE(o.entries[0].slots[0].has_value());
    EXPECT_STREQ(o.entries[0].slots[0]->map.params.fileName, "A.TGA");

    MaterialRecord expected = rt::DefaultRecord();
    std::strcpy(expected.name, "SECOND");
    rt::ExpectRecordEq(expected, o.entries[1].record);
    for (const auto &slot : o.entries[1].slots)
        EXPECT_FALSE(slot.has_value());
}

// Identifiers count by place. A name chunk directly in the library is not an entry, and the name
// inside 0x3DFF must not leak into the record of the entry that follows.
TEST_F(Library, OtherChildrenAreSkipped)
{
    ChunkWriter w;
    w.begin(0x3DAA);
    w.begin(0x3DFF).name("HIDDEN").end();
    w.begin(0x1234).u32(5).end();
    w.begin(0xA000).str("NOT AN ENTRY").end();
    w.begin(0xAFFF).name("SHOWN").end();
    w.end();
    const Outcome o = Read(w);
    EXPECT_EQ(o.result, 1);
    ASSERT_EQ(o.entries.size(), 1u);
    EXPECT_STREQ(o.entries[0].record.name, "SHOWN");
}

// An entry without children still reaches the builder, with an empty name and no maps.
TEST_F(Library, EmptyEntryIsBuiltWithTheDefaults)
{
    const rt::CapturedEntry e = ReadEntry([](ChunkWriter &) {});
    rt::ExpectRecordEq(rt::DefaultRecord(), e.record);
}

TEST_F(Library, EntriesAreBuiltInFileOrderAndNoneWithoutABuilder)
{
    ChunkWriter w;
    w.begin(0x3DAA);
    // The empty 0xA200 in each entry makes the reader allocate a map slot, which gives the memory
    // check at the end something to find.
    for (const char *name : {"A", "B", "C"})
        w.begin(0xAFFF).name(name).begin(0xA200).end().end();
    w.end();
    const Outcome o = Read(w);
    ASSERT_EQ(o.entries.size(), 3u);
    EXPECT_STREQ(o.entries[0].record.name, "A");
    EXPECT_STREQ(o.entries[2].record.name, "C");

    // Without a builder the file is still read to its end with result 1, and the slots are
    // released although nobody received them.
    SetEntryBuilder(nullptr);
    const Outcome dropped = Read(w);
    EXPECT_EQ(dropped.result, 1);
    EXPECT_TRUE(dropped.entries.empty());
    EXPECT_EQ(ReaderMemoryUse().blocks, 0);
}

// The builder answers 0 for the first entry. That entry is captured, the read returns 0, and B is
// never offered.
TEST_F(Library, BuilderFailureEndsTheRead)
{
    rt::SetBuilderAnswers([](size_t index) { return index == 0 ? 0 : 1; });
    ChunkWriter w;
    w.begin(0x3DAA);
    w.begin(0xAFFF).name("A").begin(0xA200).end().end();
    w.begin(0xAFFF).name("B").end();
    w.end();
    const Outcome o = Read(w);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.entries.size(), 1u);
    EXPECT_EQ(ReaderMemoryUse().blocks, 0); // the slots went after the builder had them
}

// The text of a name and the result expected from reading it.
struct NameCase {
    std::string text;
    int result;
};

class Names : public rt::ReaderTest, public ::testing::WithParamInterface<NameCase> {};

// A name must end with its NUL within 17 bytes. One that does not is an error, not a shortened
// name, and its entry is not built.
TEST_P(Names, FitTheRecord)
{
    const NameCase &c = GetParam();
    const Outcome o = Read(rt::OneEntry([&](ChunkWriter &w) { w.name(c.text); }));
    EXPECT_EQ(o.result, c.result);
    if (c.result) {
        ASSERT_EQ(o.entries.size(), 1u);
        EXPECT_EQ(std::string(o.entries[0].record.name), c.text);
    } else {
        EXPECT_TRUE(o.entries.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Names,
                         ::testing::Values(NameCase{"", 1}, NameCase{"A", 1}, NameCase{"AB", 1}, NameCase{"RED", 1},
                                           NameCase{"SIXTEEN_CHARS_OK", 1},   // 16 + NUL
                                           NameCase{"SEVENTEEN_CHARS_X", 0},  // no NUL in 17 bytes
                                           NameCase{"A_MUCH_LONGER_NAME_THAN_FITS", 0}));

// The two letters are within the limit, but the file ends before a NUL arrives, so the name stays
// incomplete.
TEST_F(Library, NameWithoutNulAtTheEndOfTheFileFails)
{
    ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF).begin(0xA000).bytes("AB", 2).end().end().end();
    EXPECT_EQ(Read(w).result, 0);
}

// The string ends at its NUL, and the rest of the chunk is walked as child chunks and skipped. The
// stream must still end up exactly behind the name chunk, or the colour that follows would be
// lost.
TEST_F(Library, BytesAfterANameAreSubChunks)
{
    const rt::CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(0xA000).str("AB").begin(0x1234).u32(0xFFFFFFFF).end().percent(0xA040, 90).end();
        w.color(0xA020, 5, 6, 7);
    });
    EXPECT_STREQ(e.record.name, "AB");
    EXPECT_EQ(e.record.shininess, 50); // the nested percentage is skipped unread
    EXPECT_EQ(e.record.diffuse, (RGB24{5, 6, 7}));
}

// The two bytes left over after the NUL are fewer than a six-byte chunk header, so walking them as
// children fails.
TEST_F(Library, BytesAfterANameThatAreNoChunkFail)
{
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.begin(0xA000).str("AB").u8(1).u8(2).end(); }), 0);
}

// The diffuse chunk really takes 6 + 9 = 15 bytes but claims 40, which goes beyond the end of the
// entry around it.
TEST_F(Library, ChildLongerThanItsEntryFails)
{
    EXPECT_EQ(ReadResult([](ChunkWriter &w) {
                  w.begin(0xA020).rgbChunk(0x0011, 1, 2, 3).endWithLength(40);
              }),
              0);
}

// A length field below 6 anywhere ends the read.
struct ShortLength {
    // Names the place of the bad length in failure messages.
    const char *where;
    // Writes a whole library in which one chunk carries the given length, with correct lengths
    // around it.
    std::function<void(ChunkWriter &, uint32_t)> write;
};

// A length includes the header, so 6 is the smallest valid value and means an empty body. Taking 6
// from anything lower in unsigned 32-bit arithmetic would wrap: 5 - 6 gives 0xFFFFFFFF.
class LengthBelowTheHeader : public rt::ReaderTest, public ::testing::WithParamInterface<ShortLength> {};

TEST_P(LengthBelowTheHeader, FailsTheRead)
{
    for (uint32_t length = 0; length < 6; ++length) {
        ChunkWriter w;
        GetParam().write(w, length);
        const Outcome o = Read(w.data());
        EXPECT_EQ(o.result, 0) << GetParam().where << ", length " << length;
        // In the library case a complete entry lies inside the chunk with the bad length, so the
        // length has to be rejected before the children are read.
        EXPECT_TRUE(o.entries.empty()) << GetParam().where << ", length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, LengthBelowTheHeader,
    ::testing::Values(
        ShortLength{"library", [](ChunkWriter &w, uint32_t n) { w.begin(0x3DAA).begin(0xAFFF).end().endWithLength(n); }},
        ShortLength{"entry",
                    [](ChunkWriter &w, uint32_t n) { w.begin(0x3DAA).begin(0xAFFF).endWithLength(n).end(); }},
        ShortLength{"unknown library child",
                    [](ChunkWriter &w, uint32_t n) {
                        // The entry after the bad chunk is well formed and must not be built,
                        // which shows that the read stops rather than skipping to the next
                        // sibling.
                        w.begin(0x3DAA).begin(0x1234).endWithLength(n).begin(0xAFFF).end().end();
                    }},
        ShortLength{"unknown entry child",
                    [](ChunkWriter &w, uint32_t n) {
                        w.begin(0x3DAA).begin(0xAFFF).begin(0x1234).endWithLength(n).end().end();
                    }},
        ShortLength{"switch",
                    [](ChunkWriter &w, uint32_t n) {
                        w.begin(0x3DAA).begin(0xAFFF).begin(0xA081).endWithLength(n).end().end();
                    }},
        ShortLength{"colour leaf",
                    [](ChunkWriter &w, uint32_t n) {
                        // The colour bytes are all present and just the length is wrong. A leaf
                        // with a fixed payload is therefore still checked against its length.
                        w.begin(0x3DAA).begin(0xAFFF).begin(0xA020).begin(0x0011).rgb(1, 2, 3).endWithLength(n);
                        w.end().end().end();
                    }},
        ShortLength{"percentage leaf",
                    [](ChunkWriter &w, uint32_t n) {
                        w.begin(0x3DAA).begin(0xAFFF).begin(0xA040).begin(0x0030).i16(5).endWithLength(n);
                        w.end().end().end();
                    }},
        ShortLength{"sub-chunk after a name",
                    [](ChunkWriter &w, uint32_t n) {
                        // The bad chunk follows the NUL of the name, in the part of the chunk that
                        // is walked just to be skipped.
                        w.begin(0x3DAA).begin(0xAFFF).begin(0xA000).str("N").begin(0x1234).endWithLength(n);
                        w.end().end().end();
                    }},
        ShortLength{"map parameter",
                    [](ChunkWriter &w, uint32_t n) {
                        w.begin(0x3DAA).begin(0xAFFF).begin(0xA200).begin(0xA351).u16(1).endWithLength(n);
                        w.end().end().end();
                    }},
        ShortLength{"mask parameter",
                    [](ChunkWriter &w, uint32_t n) {
                        w.begin(0x3DAA).begin(0xAFFF).begin(0xA33E).begin(0xA300).str("M").endWithLength(n);
                        w.end().end().end();
                    }},
        ShortLength{"SXP data",
                    [](ChunkWriter &w, uint32_t n) {
                        w.begin(0x3DAA).begin(0xAFFF).begin(0xA320).endWithLength(n).end().end();
                    }}));

// The switch is turned on by the presence of its chunk. Children inside it are stepped over, so
// the nested percentage leaves the shininess at its default of 50 and the nested name is not
// taken.
TEST_F(Library, SwitchWithABodyPassesItOver)
{
    const rt::CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(0xA081).percent(0xA040, 90).name("INSIDE").end();
        w.name("OUTSIDE");
    });
    EXPECT_EQ(e.record.flags, static_cast<uint32_t>(MF_TWO_SIDED));
    EXPECT_EQ(e.record.shininess, 50);
    EXPECT_STREQ(e.record.name, "OUTSIDE");
}

// The body is still walked as chunks although nothing in it is used, so two stray bytes fail the
// read.
TEST_F(Library, SwitchWithABodyThatIsNoChunkFails)
{
    EXPECT_EQ(ReadResult([](ChunkWriter &w) { w.begin(0xA081).u16(0).end(); }), 0);
}

// 0x8000 is recognised in an entry, yet its children change nothing: the nested percentage is
// ignored, and reading goes on with the name behind it.
TEST_F(Library, ChunkOf8000IsPassedOver)
{
    const rt::CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(0x8000).percent(0xA040, 90).end();
        w.name("AFTER");
    });
    EXPECT_EQ(e.record.shininess, 50);
    EXPECT_STREQ(e.record.name, "AFTER");
}

// Chunks that are not entry properties are skipped, whatever they hold.
class NotEntryProperties : public rt::ReaderTest, public ::testing::WithParamInterface<uint16_t> {};

// The name that follows proves the stream landed right behind the skipped chunk. The unchanged
// lastPercent proves that a bare 0x0030 did not pass through the percentage reader.
TEST_P(NotEntryProperties, AreSkipped)
{
    const int16_t before = readerScratch.lastPercent;
    const rt::CapturedEntry e = ReadEntry([](ChunkWriter &w) {
        w.begin(GetParam()).i16(1234).end();
        w.name("AFTER");
    });
    MaterialRecord expected = rt::DefaultRecord();
    std::strcpy(expected.name, "AFTER");
    rt::ExpectRecordEq(expected, e.record);
    EXPECT_EQ(readerScratch.lastPercent, before);
}

// The list mixes identifiers that are handled elsewhere, such as 0xA252 in a map or 0xAFFF in a
// library, with ones that have no row in the chunk table, such as 0xA0FF.
INSTANTIATE_TEST_SUITE_P(Identifiers, NotEntryProperties,
                         ::testing::Values(0xA089, 0xA08B, 0xA08D, 0xA252, 0x0030, 0x0031, 0xA351, 0xAFFF,
                                           0x3DFF, 0x3DAA, 0xA0FF));

// A chunk length whose body is above 2^31 - 1 moves the stream forward,
// never back: what follows it in the file is not read as a sibling, and
// what precedes it is not read again. (Taken as a 32-bit `long`, a body of
// 0xFFFFFFF0 would be a step of 16 bytes back, onto the name of ONE.)
TEST_F(Library, HugeChildLengthGoesForward)
{
    // The body is the length less 6. The first value gives 0x80000000, the smallest body above
    // 2^31 - 1; the second gives the 0xFFFFFFF0 of the example above; the third is the largest
    // length the field can hold.
    for (const uint32_t length : {0x80000006u, 0xFFFFFFF6u, 0xFFFFFFFFu}) {
        ChunkWriter w;
        w.begin(0x3DAA).begin(0xAFFF).name("ONE").end();
        // BEHIND lies inside the range the huge length claims, so building it would mean that the
        // length had been ignored or cut down.
        w.begin(0x1234).endWithLength(length).begin(0xAFFF).name("BEHIND").end().end();
        const Outcome o = Read(w);
        EXPECT_EQ(o.result, 0) << std::hex << length;
        ASSERT_EQ(o.entries.size(), 1u) << std::hex << length;
        EXPECT_STREQ(o.entries[0].record.name, "ONE");
    }
}

} // namespace

// A file cut inside the last chunk the reader passes over, where no read
// comes after the cut to fail: the read still fails, at its end, from a
// memory stream (which refuses to seek past its end), from a disk file
// (where the seek goes past it), from a pipe (which cannot seek, and is
// read forward) and from a stream whose end is said to be at 0 (read
// forward too, never moved back to its end), after building the entry it
// was in. The same file whole reads.
struct CutCase {
    // Used in failure output and, with other characters replaced, as the name of the test.
    const char *name;
    std::function<void(ChunkWriter &)> last; // the entry's children after its name, or none
    std::function<void(ChunkWriter &)> after; // the library's children after the entry
    size_t cut;                               // bytes taken off the end
};

// Writes a chunk whose body counts up from 0 and starts again after 255. The body is filler, so
// the tests work just as long as the reader passes over it without looking inside.
void Padding(ChunkWriter &w, uint16_t id, size_t n)
{
    w.begin(id);
    for (size_t i = 0; i < n; ++i)
        w.u8(static_cast<uint8_t>(i));
    w.end();
}

// The cuts fall inside the final chunk of the file. Taking 32 bytes off a 32-byte body leaves just
// its header, and taking 100000 off 200000 puts the end of the file far behind what a usual stream
// buffer holds.
const CutCase kCutCases[] = {
    {"unknown entry child", [](ChunkWriter &w) { Padding(w, 0x1234, 32); }, nullptr, 1},
    {"unknown entry child, only its header", [](ChunkWriter &w) { Padding(w, 0x1234, 32); }, nullptr, 32},
    {"sub-chunk of 0x8000", [](ChunkWriter &w) { w.begin(0x8000); Padding(w, 0x0001, 20); w.end(); }, nullptr, 5},
    {"body of a switch", [](ChunkWriter &w) { w.begin(0xA081); Padding(w, 0x0001, 20); w.end(); }, nullptr, 5},
    {"sub-chunk after a name's NUL",
     [](ChunkWriter &w) { w.begin(0xA000).str("CUT"); Padding(w, 0x0002, 20); w.end(); }, nullptr, 3},
    {"library child after the entry", nullptr, [](ChunkWriter &w) { Padding(w, 0x3DFF, 40); }, 10},
    {"unknown child past the stream's buffer", [](ChunkWriter &w) { Padding(w, 0x1234, 200000); }, nullptr, 100000},
};

// Prints the case by its name, since GoogleTest cannot print the function objects in it usefully.
void PrintTo(const CutCase &c, std::ostream *os) { *os << c.name; }

class CutInTheLastSkippedChunk : public rt::ReaderTest, public testing::WithParamInterface<CutCase> {};

TEST_P(CutInTheLastSkippedChunk, FailsTheRead)
{
    const CutCase &c = GetParam();
    ChunkWriter w;
    // The name comes before the chunk that gets cut, so the entry can be recognised even though
    // the read fails.
    w.begin(0x3DAA).begin(0xAFFF).name("CUT");
    if (c.last)
        c.last(w);
    w.end();
    if (c.after)
        c.after(w);
    w.end();
    const std::vector<uint8_t> whole = w.data();
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - static_cast<long>(c.cut));

    // Reading the whole file first shows that the cut alone causes the failure below.
    EXPECT_EQ(Read(whole).result, 1);
    const Outcome o = Read(cut);
    EXPECT_EQ(o.result, 0) << "from memory";
    // The entry is built although its last child, or the chunk after it, is incomplete. The
    // shortage is noticed at the end of the read, after the builder has been called.
    ASSERT_EQ(o.entries.size(), 1u);
    EXPECT_STREQ(o.entries[0].record.name, "CUT");

    for (const std::vector<uint8_t> *bytes : {&whole, &cut}) {
        // ParseChunk is called directly here, so entries captured by the read before it have to be
        // cleared or the count below would include them.
        rt::Captured().clear();
        vt::TempFile file(*bytes);
        FILE *f = std::fopen(file.path().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // The address tells which of the two files is being read: the whole one must give 1 and
        // the cut one 0, on each kind of stream.
        EXPECT_EQ(ParseChunk(f, nullptr), bytes == &whole ? 1 : 0) << (bytes == &whole ? "whole" : "cut") << ", from a disk file";
        std::fclose(f);
        EXPECT_EQ(rt::Captured().size(), 1u);
#if !defined(_WIN32)
        const Outcome piped = rt::ReadFromPipe(*bytes);
        EXPECT_EQ(piped.result, bytes == &whole ? 1 : 0) << (bytes == &whole ? "whole" : "cut") << ", from a pipe";
        EXPECT_EQ(piped.entries.size(), 1u);
#endif
#if defined(__GLIBC__)
        const Outcome sizedZero = rt::ReadFromAStreamSizedZero(*bytes);
        EXPECT_EQ(sizedZero.result, bytes == &whole ? 1 : 0)
            << (bytes == &whole ? "whole" : "cut") << ", from a stream sized 0";
        EXPECT_EQ(sizedZero.entries.size(), 1u);
#endif
    }
}

// Names may hold just letters, digits and underscores, so other characters become underscores:
// "body of a switch" turns into body_of_a_switch. Case names must stay distinct after this change.
INSTANTIATE_TEST_SUITE_P(Cuts, CutInTheLastSkippedChunk, testing::ValuesIn(kCutCases),
                         [](const testing::TestParamInfo<CutCase> &info) {
                             std::string name;
                             // The cast inside the loop is needed because isalnum is undefined for
                             // negative values, which a plain char can have.
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });
