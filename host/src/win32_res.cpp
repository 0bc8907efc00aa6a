// Readers of compiled resources: the .res file, the classic dialog template
// and the version block. All three go through one bounded cursor: a read
// that does not fit in what is left fails the cursor, and a failed cursor
// reads nothing more.
#include "standin/resources.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "text.h"

namespace standin {

// Either the ordinal or the name of a ResId counts, as isOrdinal tells; the comparison and Text()
// below leave the other one unread.
ResId ResId::Ordinal(uint16_t n)
{
    ResId r;
    r.isOrdinal = true;
    r.ordinal = n;
    return r;
}

ResId ResId::Name(std::string s)
{
    ResId r;
    r.name = std::move(s);
    return r;
}

// Names compare exactly here, case included. FindResourceEntry ignores case instead, so the two
// can disagree about the same pair of names.
bool ResId::operator==(const ResId &o) const
{
    return isOrdinal == o.isOrdinal && (isOrdinal ? ordinal == o.ordinal : name == o.name);
}

std::string ResId::Text() const
{
    return isOrdinal ? "#" + std::to_string(ordinal) : name;
}

namespace {

constexpr uint32_t DS_SETFONT_STYLE = 0x40;
constexpr uint32_t DIALOGEX_SIGNATURE = 0xFFFF0001u;
constexpr uint32_t FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BDu;
constexpr uint16_t FIXED_FILE_INFO_SIZE = 52;

// The branch picks the sequence length from the size of c, from one to four bytes. U+00E9 takes
// two: 0xC0 | 3 gives C3, and 0x80 | 0x29 gives A9.
void AppendUtf8(std::string &out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(const std::vector<uint16_t> &units)
{
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        // A high surrogate pairs only with a low one directly after it; the bound on i + 1 is
        // tested first, so a high surrogate at the end falls to the next branch.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i keeps
            // the low half from being read again as a lone surrogate.
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

// A read position inside [base, base + size). Alignment is counted from
// base, which is where the structure being read begins.
class Cursor {
public:
    Cursor(const uint8_t *base, size_t size) : base_(base), size_(size) {}

    bool Ok() const { return ok_; }
    size_t Pos() const { return pos_; }
    // A failed cursor reports nothing left, so a loop that runs while bytes remain also stops on
    // failure.
    size_t Left() const { return ok_ ? size_ - pos_ : 0; }

    // Returns false so that a reader can fail the cursor and return in one statement. Nothing sets
    // ok_ back to true, which lets callers make a run of reads and test Ok() once at the end.
    bool Fail()
    {
        ok_ = false;
        return false;
    }

    bool Skip(size_t n)
    {
        // Comparing n with the remainder, rather than pos_ + n with size_, cannot wrap for a huge
        // n, because pos_ stays at or below size_.
        if (!ok_ || size_ - pos_ < n)
            return Fail();
        pos_ += n;
        return true;
    }

    // Moves to a position already known to lie inside the bytes.
    bool Seek(size_t pos)
    {
        if (!ok_ || pos > size_)
            return Fail();
        pos_ = pos;
        return true;
    }

    // The outer % 4 turns a pad of 4 into 0 when the position is already aligned; position 6 skips
    // 2 bytes and position 8 skips none.
    bool Align4() { return Skip((4 - pos_ % 4) % 4); }

    // Aligns to a DWORD boundary when the bytes go on; at their very end
    // there is nothing to align.
    bool Align4OrEnd()
    {
        const size_t pad = (4 - pos_ % 4) % 4;
        // With 42 bytes and the position at 41, the pad would be 3 but one byte is left, so the
        // cursor moves to 42 and stays good where Align4 would fail.
        if (ok_ && size_ - pos_ < pad) {
            pos_ = size_;
            return true;
        }
        return Skip(pad);
    }

    // Builds the value from single bytes, low byte first, so neither the host's byte order nor the
    // address alignment matters. On failure v keeps its old value.
    bool U16(uint16_t &v)
    {
        if (!ok_ || size_ - pos_ < 2)
            return Fail();
        v = static_cast<uint16_t>(base_[pos_] | (base_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }

    bool I16(int16_t &v)
    {
        uint16_t u = 0;
        if (!U16(u))
            return false;
        v = static_cast<int16_t>(u);
        return true;
    }

    bool U32(uint32_t &v)
    {
        uint16_t lo = 0, hi = 0;
        if (!U16(lo) || !U16(hi))
            return false;
        v = static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16);
        return true;
    }

    // A NUL-terminated UTF-16 string.
    bool WString(std::string &s)
    {
        // The text is converted as a whole after the NUL, since a surrogate pair spans two units.
        // If the bytes run out before a NUL, the cursor fails and s is left as it was.
        std::vector<uint16_t> units;
        uint16_t u = 0;
        while (U16(u)) {
            if (u == 0) {
                s = Utf8FromUtf16(units);
                return true;
            }
            units.push_back(u);
        }
        return false;
    }

    // At most n UTF-16 units, ending early at a NUL.
    bool WStringOf(size_t n, std::string &s)
    {
        std::vector<uint16_t> units;
        uint16_t u = 0;
        bool ended = false;
        // All n units are consumed even after a NUL, so the cursor ends behind the whole field and
        // the next read starts in the right place.
        for (size_t i = 0; i < n; ++i) {
            if (!U16(u))
                return false;
            if (u == 0)
                ended = true;
            if (!ended)
                units.push_back(u);
        }
        s = Utf8FromUtf16(units);
        return true;
    }

    // A string or an ordinal: 0xFFFF then the ordinal, 0x0000 for none,
    // else a NUL-terminated UTF-16 string.
    bool SzOrOrd(ResId &id)
    {
        uint16_t first = 0;
        if (!U16(first))
            return false;
        id = ResId();
        if (first == 0xFFFF) {
            id.isOrdinal = true;
            return U16(id.ordinal);
        }
        if (first == 0)
            return true;
        // The unit just read is already the first character of the string, so the cursor steps
        // back over it before WString reads the name.
        pos_ -= 2;
        return WString(id.name);
    }

    bool Bytes(size_t n, std::vector<uint8_t> &out)
    {
        if (!ok_ || size_ - pos_ < n)
            return Fail();
        out.assign(base_ + pos_, base_ + pos_ + n);
        pos_ += n;
        return true;
    }

    const uint8_t *Here() const { return base_ + pos_; }

private:
    // The bytes are borrowed, not copied, so they must outlive the cursor.
    const uint8_t *base_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// One node of a version block: length, value length, type, key, value and
// the children that fill the rest of its length.
struct VersionNode {
    std::string key;
    uint16_t type = 0;
    std::vector<uint8_t> value; // binary value (type 0)
    std::string text;           // text value (type 1)
    std::vector<VersionNode> children;
};

// Bounds the recursion of ParseVersionNode, so that deeply nested input cannot use up the stack.
constexpr int VERSION_DEPTH_LIMIT = 8;

// Reads the node at the cursor and, by recursion, its children, and leaves the cursor at the
// node's end. The caller passes its own end as the limit, so a child cannot reach past its parent.
bool ParseVersionNode(Cursor &c, size_t end, int depth, VersionNode &node)
{
    const size_t start = c.Pos();
    uint16_t length = 0, valueLength = 0;
    if (!c.U16(length) || !c.U16(valueLength) || !c.U16(node.type))
        return false;
    // The three header words take 6 bytes, so a smaller length is malformed. This minimum also
    // makes each child advance the cursor, which guarantees that the loop over children ends.
    if (length < 6 || end - start < length)
        return c.Fail();
    const size_t nodeEnd = start + length;
    // The cursor is bounded by the whole block, not by this node, so a key without its NUL could
    // run into the next node; the position is checked afterwards. The later subtractions from
    // nodeEnd rely on that check.
    if (!c.WString(node.key) || c.Pos() > nodeEnd)
        return c.Fail();
    if (valueLength > 0) {
        if (!c.Align4() || c.Pos() > nodeEnd)
            return c.Fail();
        if (node.type == 1) {
            // A text value's length counts UTF-16 units and a binary one's counts bytes, hence the
            // division: 10 bytes left hold a text of at most 5 units.
            if ((nodeEnd - c.Pos()) / 2 < valueLength || !c.WStringOf(valueLength, node.text))
                return c.Fail();
        } else {
            if (nodeEnd - c.Pos() < valueLength || !c.Bytes(valueLength, node.value))
                return c.Fail();
        }
    }
    // At the limit the node keeps its key and value, but its children are stepped over unread and
    // the parse goes on.
    if (depth >= VERSION_DEPTH_LIMIT)
        return c.Seek(nodeEnd);
    while (c.Ok()) {
        // Children begin on DWORD boundaries; the padding before the next
        // child may run up to the node's end.
        const size_t pad = (4 - c.Pos() % 4) % 4;
        if (nodeEnd - c.Pos() <= pad)
            break;
        if (!c.Skip(pad))
            return false;
        VersionNode child;
        if (!ParseVersionNode(c, nodeEnd, depth + 1, child))
            return false;
        node.children.push_back(std::move(child));
    }
    return c.Seek(nodeEnd);
}

// The caller must make sure that at + 4 does not exceed the size, as there is no check here. The
// casts come before the shifts because a byte would otherwise be shifted as a signed int.
uint32_t U32At(const std::vector<uint8_t> &v, size_t at)
{
    return static_cast<uint32_t>(v[at]) | (static_cast<uint32_t>(v[at + 1]) << 8) |
           (static_cast<uint32_t>(v[at + 2]) << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}

} // namespace

// Each entry is a header, its data and padding to a DWORD boundary. Empty input succeeds with no
// resources; on failure out may still hold the entries read before the bad one.
bool ParseResFile(const uint8_t *bytes, size_t size, std::vector<Resource> &out)
{
    out.clear();
    Cursor c(bytes, size);
    while (c.Ok() && c.Left() > 0) {
        const size_t entry = c.Pos();
        uint32_t dataSize = 0, headerSize = 0;
        Resource r;
        if (!c.U32(dataSize) || !c.U32(headerSize))
            return false;
        // The two sizes just read are part of the header, so it cannot be shorter than 8 bytes.
        if (headerSize < 8 || size - entry < headerSize)
            return false;
        // The header's fields are read within the header's own size.
        Cursor h(bytes + entry, headerSize);
        h.Skip(8);
        h.SzOrOrd(r.type);
        h.SzOrOrd(r.name);
        h.Align4();
        h.U32(r.dataVersion);
        h.U16(r.memoryFlags);
        h.U16(r.language);
        h.U32(r.version);
        h.U32(r.characteristics);
        if (!h.Ok())
            return false;
        // Seeking by the stated header size, not by where h stopped, passes over any header bytes
        // beyond the known fields.
        if (!c.Seek(entry + headerSize) || !c.Bytes(dataSize, r.data) || !c.Align4OrEnd())
            return false;
        // A 32-bit .res file opens with such an empty entry as a marker; it is no resource and is
        // left out.
        const bool empty = dataSize == 0 && r.type.isOrdinal && r.type.ordinal == 0 &&
                           r.name.isOrdinal && r.name.ordinal == 0;
        if (!empty)
            out.push_back(std::move(r));
    }
    return c.Ok();
}

// The first match in file order wins, and language is not compared. The pointer refers into the
// caller's vector and holds only while that vector is unchanged.
const Resource *FindResourceEntry(const std::vector<Resource> &resources, const ResId &type,
                                  const ResId &name)
{
    auto same = [](const ResId &a, const ResId &b) {
        if (a.isOrdinal != b.isOrdinal)
            return false;
        return a.isOrdinal ? a.ordinal == b.ordinal : text::SameNameNoCase(a.name, b.name);
    };
    for (const Resource &r : resources)
        if (same(r.type, type) && same(r.name, name))
            return &r;
    return nullptr;
}

ResId ResIdFromName(LPCSTR name)
{
    // A small integer passed as a pointer is the ordinal itself and must not be read as a string.
    if (IS_INTRESOURCE(name))
        return ResId::Ordinal(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)));
    std::string s(name);
    if (s.size() > 1 && s[0] == '#') {
        unsigned long n = 0;
        size_t i = 1;
        // Stopping once n passes 0xFFFF keeps it from overflowing. "#101" becomes ordinal 101,
        // while "#70000", "#12a" and a bare "#" stay names.
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && n <= 0xFFFF; ++i)
            n = n * 10 + static_cast<unsigned long>(s[i] - '0');
        if (i == s.size() && n <= 0xFFFF)
            return ResId::Ordinal(static_cast<uint16_t>(n));
    }
    return ResId::Name(s);
}

bool ParseDialogTemplate(const uint8_t *bytes, size_t size, DialogTemplate &out)
{
    out = DialogTemplate();
    Cursor c(bytes, size);
    uint16_t count = 0;
    c.U32(out.style);
    if (c.Ok() && out.style == DIALOGEX_SIGNATURE)
        return false; // the extended template is another format
    c.U32(out.exStyle);
    c.U16(count);
    c.I16(out.x);
    c.I16(out.y);
    c.I16(out.cx);
    c.I16(out.cy);
    c.SzOrOrd(out.menu);
    c.SzOrOrd(out.cls);
    c.WString(out.title);
    // The point size and face are present only under this style bit; reading them without it would
    // take the first item's bytes for a font.
    if (out.style & DS_SETFONT_STYLE) {
        out.hasFont = true;
        c.U16(out.pointSize);
        c.WString(out.face);
    }
    // The count comes from the input, so the loop also stops when the cursor fails. An item is
    // kept only if all its reads succeeded.
    for (uint16_t i = 0; c.Ok() && i < count; ++i) {
        DialogItemTemplate item;
        c.Align4();
        c.U32(item.style);
        c.U32(item.exStyle);
        c.I16(item.x);
        c.I16(item.y);
        c.I16(item.cx);
        c.I16(item.cy);
        c.U16(item.id);
        c.SzOrOrd(item.cls);
        c.SzOrOrd(item.title);
        // Creation data: a byte count, then that many bytes.
        uint16_t extra = 0;
        c.U16(extra);
        if (extra > 0)
            c.Bytes(extra, item.creationData);
        if (c.Ok())
            out.items.push_back(std::move(item));
    }
    return c.Ok();
}

bool ParseVersionInfo(const uint8_t *bytes, size_t size, VersionInfo &out)
{
    out = VersionInfo();
    Cursor c(bytes, size);
    VersionNode root;
    if (!ParseVersionNode(c, size, 0, root))
        return false;
    if (root.key != "VS_VERSION_INFO" || root.value.size() != FIXED_FILE_INFO_SIZE)
        return false;
    // The order is that of the values in the block, since entry i is filled from byte 4 * i:
    // fileVersionMS, at index 2, comes from bytes 8 to 11.
    uint32_t *fields[] = {&out.fixed.signature,        &out.fixed.structVersion,
                          &out.fixed.fileVersionMS,    &out.fixed.fileVersionLS,
                          &out.fixed.productVersionMS, &out.fixed.productVersionLS,
                          &out.fixed.fileFlagsMask,    &out.fixed.fileFlags,
                          &out.fixed.fileOS,           &out.fixed.fileType,
                          &out.fixed.fileSubtype,      &out.fixed.fileDateMS,
                          &out.fixed.fileDateLS};
    static_assert(sizeof(fields) / sizeof(fields[0]) * 4 == FIXED_FILE_INFO_SIZE,
                  "every field of the fixed part is read");
    for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i)
        *fields[i] = U32At(root.value, 4 * i);
    if (out.fixed.signature != FIXED_FILE_INFO_SIGNATURE)
        return false;
    for (const VersionNode &block : root.children) {
        if (block.key == "StringFileInfo") {
            for (const VersionNode &table : block.children) {
                auto &strings = out.stringTables[table.key];
                for (const VersionNode &s : table.children)
                    strings[s.key] = s.text;
            }
        } else if (block.key == "VarFileInfo") {
            for (const VersionNode &var : block.children) {
                if (var.key != "Translation")
                    continue;
                // Each translation is two little-endian words: 09 04 B0 04 gives 0x0409 and
                // 0x04B0. A tail shorter than four bytes is ignored.
                for (size_t at = 0; var.value.size() - at >= 4; at += 4)
                    out.translations.emplace_back(
                        static_cast<uint16_t>(var.value[at] | (var.value[at + 1] << 8)),
                        static_cast<uint16_t>(var.value[at + 2] | (var.value[at + 3] << 8)));
            }
        }
    }
    return true;
}

// An empty file succeeds with no bytes. If the file cannot be opened, out keeps its old contents.
bool ReadFileBytes(const std::string &path, std::vector<uint8_t> &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace standin
