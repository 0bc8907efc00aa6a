// The readers of compiled resources on damaged input: the module's own
// Vantrel.res and its dialog and version block cut at every length and
// patched at every byte, and hand-made cases for the formats' corners.
#include <algorithm>
#include <cstring>
#include <utility>

#include <gtest/gtest.h>

#include "dialog_support.h"

namespace {

using namespace dlgtest;
using standin::ResId;
using standin::Resource;

// Checks the readers of compiled .res files, dialog templates, version blocks and resource names,
// on whole input first and then on damaged input. The dialog and version tests on the module's own
// resources take their bytes from this lookup; the others build bytes by hand with the helpers
// further down, so that every expected field value is known. A test of damage first requires the
// undamaged block to parse, then cuts or patches it and expects a refusal or a consistent result.
// The looked-up resources are shared between tests and const, so a test that patches bytes works
// on a copy.
const Resource &Compiled(uint16_t type, uint16_t name)
{
    // Static, because the function returns a reference into this list: it is filled on the first
    // call and outlives every test that holds such a reference.
    static const std::vector<Resource> res = CompiledResources();
    const Resource *r = standin::FindResourceEntry(res, ResId::Ordinal(type), ResId::Ordinal(name));
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning a reference cannot do.
    EXPECT_NE(r, nullptr);
    // The fallback is static so that the returned reference stays valid. Its data is empty, so a
    // caller's own check that the whole block parses fails next, with no null pointer followed.
    static const Resource none;
    return r ? *r : none;
}

TEST(ResFile, TheCompiledFileHoldsTheDialogAndTheVersionBlock)
{
    const std::vector<Resource> res = CompiledResources();
    // The empty entry that opens the file is not in the list: the file holds three entries, the
    // result two. ASSERT, because the lines below index both.
    ASSERT_EQ(res.size(), 2u);
    EXPECT_EQ(res[0].type, ResId::Ordinal(standin::RES_TYPE_DIALOG));
    EXPECT_EQ(res[0].name, ResId::Ordinal(104));
    EXPECT_EQ(res[1].type, ResId::Ordinal(standin::RES_TYPE_VERSION));
    EXPECT_EQ(res[1].name, ResId::Ordinal(1));
    for (const Resource &r : res)
        EXPECT_EQ(r.language, 0x0409);
}

TEST(ResFile, EveryCutIsReadOnlyWhereAnEntryEnds)
{
    const std::vector<uint8_t> &bytes = CompiledRes();
    // Where whole entries end: after each entry's data, up to the DWORD
    // boundary where the next one would begin.
    std::vector<std::pair<size_t, size_t>> ends = {{0, 0}};
    // Both size fields, 8 bytes together, have to lie inside the file before they are copied out.
    for (size_t pos = 0; pos + 8 <= bytes.size();) {
        uint32_t dataSize = 0, headerSize = 0;
        std::memcpy(&dataSize, &bytes[pos], 4);
        std::memcpy(&headerSize, &bytes[pos + 4], 4);
        // The header size counts the two size fields themselves, so it is added to the entry's
        // start. With an entry at 32, a 32-byte header and 5 data bytes, end is 69 and the next
        // entry begins at 72.
        const size_t end = pos + headerSize + dataSize;
        pos = (end + 3) & ~size_t(3);
        ends.emplace_back(end, pos);
    }
    // Four pairs for three entries: the list starts with {0, 0}, which makes the cut to zero bytes
    // an accepted one.
    ASSERT_EQ(ends.size(), 4u) << "the empty entry, the dialog, the version block";
    ASSERT_EQ(ends.back().second, bytes.size());
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<Resource> out;
        bool atEnd = false;
        // A cut anywhere in the padding is as good as one at the data's end. For an entry that
        // ends at 69 with the next at 72, cuts at 69 to 72 are read, while 68 lacks a data byte
        // and 73 begins a header it cannot finish.
        for (const auto &e : ends)
            atEnd = atEnd || (n >= e.first && n <= e.second);
        EXPECT_EQ(standin::ParseResFile(bytes.data(), n, out), atEnd) << "cut at " << n;
    }
}

TEST(ResFile, LengthsThatRunPastTheFileAreRefused)
{
    const std::vector<uint8_t> good = ResFile({{ResId::Ordinal(5), ResId::Ordinal(1), {1, 2, 3, 4}}});
    std::vector<Resource> out;
    ASSERT_TRUE(standin::ParseResFile(good.data(), good.size(), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].data, (std::vector<uint8_t>{1, 2, 3, 4}));

    // Each value breaks a different check. A data size of 5 is one more than the 4 bytes there
    // are; 0xFFFFFFFF and 0xFFFFFFF0 would wrap a 32-bit sum back into the file; a header size of
    // 7 is less than its own two size fields; 100 is a believable header that runs past the end.
    struct Patch {
        size_t at;
        uint32_t value;
    };
    // The second entry's data size and header size, at offsets 32 and 36.
    for (const Patch p : {Patch{32, 5}, Patch{32, 0xFFFFFFFFu}, Patch{36, 7}, Patch{36, 0xFFFFFFF0u},
                          Patch{36, 100}}) {
        // A fresh copy for each patch, so that one wrong length at a time is the reason for the
        // refusal.
        std::vector<uint8_t> bad = good;
        std::memcpy(&bad[p.at], &p.value, 4);
        EXPECT_FALSE(standin::ParseResFile(bad.data(), bad.size(), out))
            << "offset " << p.at << " value " << p.value;
    }
}

TEST(ResFile, NamesAreStringsOrOrdinals)
{
    const std::vector<uint8_t> bytes =
        ResFile({{ResId::Name("MYTYPE"), ResId::Name("Options"), {9}},
                 {ResId::Ordinal(16), ResId::Name("X"), {}}});
    std::vector<Resource> out;
    ASSERT_TRUE(standin::ParseResFile(bytes.data(), bytes.size(), out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].type, ResId::Name("MYTYPE"));
    EXPECT_EQ(out[0].name, ResId::Name("Options"));
    EXPECT_EQ(out[0].data, (std::vector<uint8_t>{9}));
    // The search ignores case, for types and names alike, and returns a pointer into the list it
    // was given. That list has to outlive the result.
    EXPECT_EQ(standin::FindResourceEntry(out, ResId::Name("mytype"), ResId::Name("OPTIONS")), &out[0]);
    EXPECT_EQ(standin::FindResourceEntry(out, ResId::Ordinal(16), ResId::Name("x")), &out[1]);
    // A name never matches an ordinal: type 16 is present, but under the name "X" and not under 1.
    EXPECT_EQ(standin::FindResourceEntry(out, ResId::Ordinal(16), ResId::Ordinal(1)), nullptr);
}

// A .res file with one entry after the empty one, its header's fields after
// the names all set, so that a field read from the wrong place shows.
std::vector<uint8_t> OneEntry(const ResId &type, const ResId &name, const std::vector<uint8_t> &data)
{
    // Built without the two size fields. They take 8 bytes, a multiple of 4, so aligning from the
    // start of this part gives the same padding as aligning from the start of the entry.
    Bytes header;
    header.id(type).id(name).align4();
    header.u32(0x01020304).u16(0x1030).u16(0x0407).u32(0x05060708).u32(0x090A0B0C);
    Bytes out;
    out.raw(ResFile({}));
    // The data size is the unpadded one; the header size adds the 8 bytes of the size fields. For
    // type 5 and name "AB" that is 4 + 6, padded to 12, then 16 bytes of fields and the 8: 36.
    out.u32(static_cast<uint32_t>(data.size())).u32(static_cast<uint32_t>(header.size() + 8));
    out.raw(header.data()).raw(data).align4();
    return out.data();
}

TEST(ResFile, TheFieldsAfterTheNamesBeginOnADwordBoundary)
{
    // The header's offsets where the names end; the fields follow at the
    // next multiple of 4.
    const std::pair<ResId, ResId> cases[] = {
        {ResId::Ordinal(5), ResId::Name("A")},    // 16
        {ResId::Ordinal(5), ResId::Name("AB")},   // 18
        {ResId::Ordinal(5), ResId::Name("ABC")},  // 20
        {ResId::Ordinal(5), ResId::Name("ABCD")}, // 22
        {ResId::Name("TY"), ResId::Ordinal(1)},   // 18
        {ResId::Name("TY"), ResId::Name("NAM")},  // 22
    };
    // The second case traced: 8 bytes of sizes, 4 for the ordinal and 6 for "AB" with its
    // terminator end at 18, so the fields start at 20. A reader that skips the padding takes the
    // data version from 18 and gets another value.
    for (const auto &c : cases) {
        const std::string what = c.first.Text() + " " + c.second.Text();
        const std::vector<uint8_t> bytes = OneEntry(c.first, c.second, {1, 2, 3});
        std::vector<Resource> out;
        ASSERT_TRUE(standin::ParseResFile(bytes.data(), bytes.size(), out)) << what;
        ASSERT_EQ(out.size(), 1u) << what;
        const Resource &r = out[0];
        EXPECT_EQ(r.type, c.first) << what;
        EXPECT_EQ(r.name, c.second) << what;
        EXPECT_EQ(r.dataVersion, 0x01020304u) << what;
        EXPECT_EQ(r.memoryFlags, 0x1030) << what;
        EXPECT_EQ(r.language, 0x0407) << what;
        EXPECT_EQ(r.version, 0x05060708u) << what;
        EXPECT_EQ(r.characteristics, 0x090A0B0Cu) << what;
        EXPECT_EQ(r.data, (std::vector<uint8_t>{1, 2, 3})) << what;
    }
}

TEST(DialogTemplateReader, EveryCutOfDialog104IsRefused)
{
    const Resource &r = Compiled(standin::RES_TYPE_DIALOG, 104);
    standin::DialogTemplate t;
    // The whole template has to parse first, or the refusals below would prove nothing.
    ASSERT_TRUE(standin::ParseDialogTemplate(r.data.data(), r.data.size(), t));
    // The template ends with its last control's creation data count.
    for (size_t n = 0; n < r.data.size(); ++n)
        EXPECT_FALSE(standin::ParseDialogTemplate(r.data.data(), n, t)) << "cut at " << n;
}

TEST(DialogTemplateReader, PatchedBytesGiveEitherNothingOrAWholeTemplate)
{
    const Resource &r = Compiled(standin::RES_TYPE_DIALOG, 104);
    for (size_t at = 0; at < r.data.size(); ++at) {
        // All bits clear, all bits set and one bit flipped: lengths and counts shrink, jump to
        // large values or shift by 64.
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(r.data[at] ^ 0x40)}) {
            std::vector<uint8_t> bad = r.data;
            bad[at] = v;
            standin::DialogTemplate t;
            if (standin::ParseDialogTemplate(bad.data(), bad.size(), t)) {
                // The item count is the little-endian WORD after the two style DWORDs. It is taken
                // from the patched copy, since the patched byte may be part of the count itself.
                const uint16_t count = static_cast<uint16_t>(bad[8] | (bad[9] << 8));
                EXPECT_EQ(t.items.size(), count) << "byte " << at << " = " << int(v);
            }
        }
    }
}

TEST(DialogTemplateReader, TextsAreUtf16AndCreationDataIsCounted)
{
    Bytes b;
    // The 0x40 in the style is DS_SETFONT, which makes the point size and face after the title
    // part of the template. One item follows, then the position and size 1, 2, 3, 4.
    b.u32(0x80000040).u32(0).u16(1).u16(1).u16(2).u16(3).u16(4);
    b.u16(0).u16(0);
    b.u16(0x0043).u16(0x00E9).u16(0xD83D).u16(0xDE00).u16(0xDC00).u16(0); // "Cé😀" and a lone half
    b.u16(9).wstr("Tahoma");
    b.align4().u32(0x50000000).u32(0x200).u16(5).u16(6).u16(7).u16(8).u16(42);
    // The class is a string, while the title is 0xFFFF and an ordinal, so both forms are read in
    // one item. The last WORD before the bytes is their count.
    b.wstr("msctls_trackbar32").u16(0xFFFF).u16(3).u16(3).raw({0xAA, 0xBB, 0xCC});
    standin::DialogTemplate t;
    ASSERT_TRUE(standin::ParseDialogTemplate(b.data().data(), b.size(), t));
    // 0x0043 stays one byte, 0x00E9 becomes C3 A9, the pair D83D DE00 becomes the four bytes F0 9F
    // 98 80, and the lone DC00 becomes EF BF BD, the replacement character U+FFFD.
    EXPECT_EQ(t.title, "C\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.face, "Tahoma");
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.items[0].exStyle, 0x200u);
    EXPECT_EQ(t.items[0].cls, ResId::Name("msctls_trackbar32"));
    EXPECT_EQ(t.items[0].title, ResId::Ordinal(3));
    EXPECT_EQ(t.items[0].creationData, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
    // One creation byte fewer than the count says: refused.
    EXPECT_FALSE(standin::ParseDialogTemplate(b.data().data(), b.size() - 1, t));
}

TEST(DialogTemplateReader, WithoutSetFontThereIsNoFontPart)
{
    Bytes b;
    // The bytes end with the title. A reader that expected a point size here in spite of the clear
    // 0x40 bit would run out of data and refuse the template.
    b.u32(0x80000000).u32(0).u16(0).u16(0).u16(0).u16(10).u16(10).u16(0).u16(0).wstr("T");
    standin::DialogTemplate t;
    ASSERT_TRUE(standin::ParseDialogTemplate(b.data().data(), b.size(), t));
    EXPECT_FALSE(t.hasFont);
    EXPECT_EQ(t.face, "");
    EXPECT_TRUE(t.items.empty());
}

TEST(VersionInfoReader, EveryCutOfTheVersionBlockIsRefused)
{
    const Resource &r = Compiled(standin::RES_TYPE_VERSION, 1);
    standin::VersionInfo info;
    ASSERT_TRUE(standin::ParseVersionInfo(r.data.data(), r.data.size(), info));
    for (size_t n = 0; n < r.data.size(); ++n)
        EXPECT_FALSE(standin::ParseVersionInfo(r.data.data(), n, info)) << "cut at " << n;
}

TEST(VersionInfoReader, PatchedLengthsNeverReadOutsideTheBlock)
{
    // Under the sanitizers this shows any read outside the copy; here it
    // checks that what is read back is consistent: a parsed block has the
    // fixed part's signature.
    const Resource &r = Compiled(standin::RES_TYPE_VERSION, 1);
    for (size_t at = 0; at < r.data.size(); ++at) {
        // Adding 1 moves a length by the smallest step, which is where an end check that is off by
        // one shows. The cast wraps 0xFF to 0.
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(r.data[at] + 1)}) {
            std::vector<uint8_t> bad(r.data.begin(), r.data.end());
            bad[at] = v;
            standin::VersionInfo info;
            // Either answer is allowed: a changed byte inside a text can leave a readable block, a
            // changed length may not.
            if (standin::ParseVersionInfo(bad.data(), bad.size(), info)) {
                EXPECT_EQ(info.fixed.signature, 0xFEEF04BDu) << "byte " << at;
            }
        }
    }
}

TEST(VersionInfoReader, AWrongRootIsRefused)
{
    const Resource &r = Compiled(standin::RES_TYPE_VERSION, 1);
    standin::VersionInfo info;
    std::vector<uint8_t> wrongKey = r.data;
    // The key follows three WORDs, the node's length, its value's length and its type, so its
    // first character is at offset 6.
    wrongKey[6] = 'W'; // "VS_VERSION_INFO" -> "WS_..."
    EXPECT_FALSE(standin::ParseVersionInfo(wrongKey.data(), wrongKey.size(), info));
    std::vector<uint8_t> wrongSignature = r.data;
    // The key takes 16 UTF-16 units with its terminator: 6 + 32 is 38, and the next DWORD boundary
    // is 40.
    wrongSignature[40] ^= 1; // first byte of the fixed part
    EXPECT_FALSE(standin::ParseVersionInfo(wrongSignature.data(), wrongSignature.size(), info));
}

// One node of a version block: its length (filled in here), the value's
// length, its type and key, then the value and the children, each from a
// DWORD boundary.
std::vector<uint8_t> VersionNodeBytes(const std::string &key, uint16_t type,
                                      const std::vector<uint8_t> &value, uint16_t valueLength,
                                      const std::vector<std::vector<uint8_t>> &children = {})
{
    Bytes b;
    // The value length is the caller's number and is not taken from the value, so the two can be
    // made to differ.
    b.u16(0).u16(valueLength).u16(type).wstr(key);
    if (!value.empty())
        b.align4().raw(value);
    // A child was built from its own offset 0, so the alignment inside it holds only if it also
    // starts on a multiple of 4 here.
    for (const std::vector<uint8_t> &child : children)
        b.align4().raw(child);
    std::vector<uint8_t> out = b.data();
    // The length counts everything from the node's first byte, without padding after the last one.
    // It has to fit in 16 bits.
    out[0] = static_cast<uint8_t>(out.size());
    out[1] = static_cast<uint8_t>(out.size() >> 8);
    return out;
}

// A fixed part whose fields all differ, so that each shows where it was read.
std::vector<uint8_t> FixedPart()
{
    // Thirteen DWORDs, 52 bytes, which is the value length the callers pass along with it.
    Bytes b;
    b.u32(0xFEEF04BD).u32(0x00010000);
    b.u32(0x00030000).u32(0x0000000D).u32(0x00030001).u32(0x0000000E);
    b.u32(0x3F).u32(0x1).u32(0x00040004).u32(0x2).u32(0x7);
    b.u32(0x01D0A1B2).u32(0xC3D4E5F6);
    return b.data();
}

TEST(VersionInfoReader, TheFixedPartIsReadInTheOrderOfItsFields)
{
    const std::vector<uint8_t> root = VersionNodeBytes("VS_VERSION_INFO", 0, FixedPart(), 52);
    standin::VersionInfo info;
    ASSERT_TRUE(standin::ParseVersionInfo(root.data(), root.size(), info));
    const standin::FixedFileInfo &f = info.fixed;
    EXPECT_EQ(f.signature, 0xFEEF04BDu);
    EXPECT_EQ(f.structVersion, 0x00010000u);
    EXPECT_EQ(f.fileVersionMS, 0x00030000u);
    EXPECT_EQ(f.fileVersionLS, 0x0000000Du);
    EXPECT_EQ(f.productVersionMS, 0x00030001u);
    EXPECT_EQ(f.productVersionLS, 0x0000000Eu);
    EXPECT_EQ(f.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(f.fileFlags, 0x1u);
    EXPECT_EQ(f.fileOS, 0x00040004u);
    EXPECT_EQ(f.fileType, 0x2u);
    EXPECT_EQ(f.fileSubtype, 0x7u);
    // The date's most significant half comes first.
    EXPECT_EQ(f.fileDateMS, 0x01D0A1B2u);
    EXPECT_EQ(f.fileDateLS, 0xC3D4E5F6u);
    EXPECT_TRUE(info.stringTables.empty());
    EXPECT_TRUE(info.translations.empty());
}

TEST(VersionInfoReader, BlocksWithNothingInThemAreRead)
{
    // BLOCK "040904B0" BEGIN END and BLOCK "StringFileInfo" BEGIN END: nodes
    // that end where their keys end. What follows them is still read.
    const std::vector<uint8_t> translation =
        VersionNodeBytes("VarFileInfo", 1, {}, 0,
                         {VersionNodeBytes("Translation", 0, {0x09, 0x04, 0xB0, 0x04}, 4)});
    const std::vector<uint8_t> emptyTable = VersionNodeBytes("040904B0", 1, {}, 0);
    // 6 bytes of header and 9 UTF-16 units of key. As 24 is already a multiple of 4, the reader
    // finds no padding either.
    ASSERT_EQ(emptyTable.size(), 24u) << "the header and the key, nothing more";

    const std::vector<uint8_t> withEmptyTable = VersionNodeBytes(
        "VS_VERSION_INFO", 0, FixedPart(), 52,
        {VersionNodeBytes("StringFileInfo", 1, {}, 0, {emptyTable}), translation});
    standin::VersionInfo info;
    ASSERT_TRUE(standin::ParseVersionInfo(withEmptyTable.data(), withEmptyTable.size(), info));
    ASSERT_EQ(info.stringTables.size(), 1u);
    ASSERT_EQ(info.stringTables.count("040904B0"), 1u);
    EXPECT_TRUE(info.stringTables.at("040904B0").empty());
    EXPECT_EQ(info.translations, (std::vector<std::pair<uint16_t, uint16_t>>{{0x0409, 0x04B0}}));

    const std::vector<uint8_t> withEmptyBlock = VersionNodeBytes(
        "VS_VERSION_INFO", 0, FixedPart(), 52,
        {VersionNodeBytes("StringFileInfo", 1, {}, 0), translation});
    // The same info is used again, still holding the table and the translation of the first block.
    // The checks below hold only if parsing replaces old results and does not add to them.
    ASSERT_TRUE(standin::ParseVersionInfo(withEmptyBlock.data(), withEmptyBlock.size(), info));
    EXPECT_TRUE(info.stringTables.empty());
    EXPECT_EQ(info.translations, (std::vector<std::pair<uint16_t, uint16_t>>{{0x0409, 0x04B0}}));
}

TEST(ResIdFromName, OrdinalsNumberTextsAndNames)
{
    // MAKEINTRESOURCEA puts the number in the pointer itself, so it has to be recognised before
    // anything reads it as text.
    EXPECT_EQ(standin::ResIdFromName(MAKEINTRESOURCEA(104)), ResId::Ordinal(104));
    EXPECT_EQ(standin::ResIdFromName("#104"), ResId::Ordinal(104));
    // The largest ordinal that fits in 16 bits. One more would wrap to 0 if it were cut to a WORD,
    // so that text stays a name.
    EXPECT_EQ(standin::ResIdFromName("#65535"), ResId::Ordinal(65535));
    EXPECT_EQ(standin::ResIdFromName("#65536"), ResId::Name("#65536"));
    EXPECT_EQ(standin::ResIdFromName("#1x"), ResId::Name("#1x"));
    // A "#" with no digits after it is a name; "#0" is ordinal 0.
    EXPECT_EQ(standin::ResIdFromName("#"), ResId::Name("#"));
    EXPECT_EQ(standin::ResIdFromName("#0"), ResId::Ordinal(0));
    EXPECT_EQ(standin::ResIdFromName("OPTIONS"), ResId::Name("OPTIONS"));
}

} // namespace
