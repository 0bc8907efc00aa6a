// `vantrel chunks FILE`: walks a whole file in memory the way the reader
// walks its stream and reports every chunk it meets.
#include "tools/chunks.h"
#include "tools/output.h"

#include <cinttypes>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "reader/chunk_ids.h"
#include "reader/reader.h"
#include "reader/values.h"
#include "tools/file_names.h"

namespace chunks {
namespace {

using namespace chunk_values;

constexpr uint32_t kHeader = kChunkHeaderSize;

struct Header {
    uint64_t offset;
    uint16_t id;
    uint32_t length;
};

std::string Printf(const char *format, ...)
{
    char buf[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// A float of the file: the shortest text that reads back to it.
std::string Float(float v)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    char buf[32];
    if (v == std::trunc(v) && std::fabs(v) < 1e7f) {
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
        return buf;
    }
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v)
            break;
    }
    return buf;
}

// A value worked out from the file's, for people: four digits.
std::string Approx(double v) { return Printf("%.4g", v); }

std::string Quoted(const uint8_t *p, size_t n)
{
    std::string s = "\"";
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        if (c == '"' || c == '\\')
            s += '\\', s += static_cast<char>(c);
        else if (c >= 0x20 && c < 0x7F)
            s += static_cast<char>(c);
        else
            s += Printf("\\x%02X", c);
    }
    return s + "\"";
}

const char *ShadingName(int16_t s)
{
    switch (s) {
    case 0: return "wire frame";
    case 1: return "flat";
    case 2: return "gouraud";
    case 3: return "phong";
    case 4: return "metal";
    default: return "unknown";
    }
}

struct FlagName {
    uint16_t bit;
    const char *name;
};
constexpr FlagName kMapFlagNames[] = {
    {TF_DECAL, "decal"},     {TF_MIRROR, "mirror"},          {TF_INVERT, "invert"},
    {TF_NO_TILE, "no tile"}, {TF_SUMMED_AREA, "summed area"}, {TF_ALPHA_SOURCE, "alpha source"},
    {TF_TINT, "tint"},       {TF_IGNORE_ALPHA, "ignore alpha"}, {TF_RGB_TINT, "RGB tint"},
};
constexpr FlagName kCubicFlagNames[] = {
    {CF_AUTOMATIC, "automatic"}, {CF_FIRST_FRAME_ONLY, "first frame only"}, {CF_MIRROR, "flat mirror"}};

template <size_t N>
std::string Flags(uint16_t v, const FlagName (&names)[N])
{
    std::string s = Printf("0x%04X", v);
    uint16_t rest = v;
    std::string list;
    for (const FlagName &f : names) {
        if (v & f.bit) {
            list += list.empty() ? "" : ", ";
            list += f.name;
            rest = static_cast<uint16_t>(rest & ~f.bit);
        }
    }
    if (rest) {
        list += list.empty() ? "" : ", ";
        list += Printf("other bits 0x%04X", rest);
    }
    return list.empty() ? s : s + " (" + list + ")";
}

std::string Rgb(const uint8_t *p)
{
    constexpr float k = 0.003921569f; // the builder's 1/255
    return Printf("%u %u %u", p[0], p[1], p[2]) + " = " + Approx(p[0] * k) + " " + Approx(p[1] * k) + " " +
           Approx(p[2] * k);
}

// What the reader makes of a float colour component: times 255, truncated,
// the low 8 bits kept.
std::string FloatComponent(float v)
{
    return Printf("%u", ColourByteOf(v)) + (InInt32Range(ColourProduct(v)) ? "" : " (out of the integer range)");
}

class Walker {
public:
    // Without `take`, the walk keeps no lines. With it, each line goes to
    // `take` once it is final; `entriesBuilt` is how many entries the walk
    // builds (a walk without lines tells it), so that an entry's line
    // carries its material's number before its children follow it.
    Walker(const uint8_t *bytes, size_t size, const LineTaker *take = nullptr, int entriesBuilt = 0)
        : bytes_(bytes), size_(size), take_(take), entriesBuilt_(entriesBuilt)
    {
        r_.fileSize = size;
    }

    Report Run()
    {
        Header h{};
        if (!ReadHeader(h, 0, Expecting{nullptr, 0, false}))
            return Finish(false);
        const size_t line = Emit(h, 0);
        const ChunkInfo *c = FindChunkIn(h.id, CP_TOP);
        bool ok = true;
        if (!c) {
            Append(line, FindChunk(h.id) ? " [only a material library is read here]" : "");
            Add(LineKind::Note, h.offset, 1,
                "the first chunk is no material library (0x3DAA): the reader reads nothing of it and builds no "
                "material");
        } else {
            MarkCut(h, 0);
            ok = Library(h, 0);
            // A walk that ends past the end of the file passed over a chunk
            // the file holds only part of, with no read after it.
            if (ok && pos_ > size_)
                ok = Fail(size_, 0, "the file ends inside the last chunk passed over: the read fails at its end");
        }
        const uint64_t end = c ? h.offset + h.length : h.offset + kHeader;
        if (ok && c && end < size_ && pos_ <= end) // not when the walk went past the first chunk
            Add(LineKind::Note, end, 0,
                Printf("%" PRIu64 " bytes after the first chunk are never read", static_cast<uint64_t>(size_) - end));
        return Finish(ok);
    }

private:
    uint64_t Left() const { return pos_ < size_ ? size_ - pos_ : 0; }
    const uint8_t *Here() const { return bytes_ + pos_; }

    Report Finish(bool ok)
    {
        HandOver();
        r_.readResult = ok ? 1 : 0;
        return r_;
    }

    // Gives `take` the lines held: a chunk's line and the marks made before its
    // text is whole. A chunk's text is whole when the next chunk's line is
    // made, so that no more than these are held, whatever the file.
    void HandOver()
    {
        for (const Line &l : held_)
            (*take_)(l);
        held_.clear();
    }

    // The index of a line not kept.
    static constexpr size_t kNoLine = SIZE_MAX;

    size_t Add(LineKind kind, uint64_t offset, int depth, std::string text)
    {
        if (kind == LineKind::Break || kind == LineKind::Failure)
            r_.whole = false;
        if (!take_)
            return kNoLine;
        if (kind == LineKind::Chunk)
            HandOver();
        Line l;
        l.kind = kind;
        l.offset = offset;
        l.depth = depth;
        l.text = std::move(text);
        held_.push_back(std::move(l));
        return held_.size() - 1;
    }

    bool Fail(uint64_t offset, int depth, std::string text)
    {
        r_.failOffset = offset;
        r_.failure = text;
        Add(LineKind::Failure, offset, depth, std::move(text));
        return false;
    }

    size_t Emit(const Header &h, int depth)
    {
        const char *name = ChunkName(h.id);
        const size_t i = Add(LineKind::Chunk, h.offset, depth, name ? name : "(unknown)");
        if (i == kNoLine)
            return i;
        held_[i].id = h.id;
        held_[i].length = h.length;
        return i;
    }

    // More text for the chunk line `line`, made since the last chunk line.
    void Append(size_t line, const std::string &text)
    {
        if (line != kNoLine)
            held_[line].text += text;
    }

    // The first chunk found to reach past the end of the file.
    void MarkCut(const Header &h, int depth)
    {
        if (cutMarked_ || h.offset + h.length <= size_)
            return;
        cutMarked_ = true;
        const uint64_t held = h.offset < size_ ? size_ - h.offset : 0;
        Add(LineKind::Break, h.offset, depth + 1,
            Printf("the file is cut: this chunk says %" PRIu32 " bytes, the file holds %" PRIu64 " of them", h.length,
                   held));
    }

    // Where the cursor stands when a header is expected: at the top of the
    // file, or among the children of `parent`, with `remaining` bytes of it
    // left, or already past its end.
    struct Expecting {
        const Header *parent;
        uint32_t remaining;
        bool beyond;
    };

    static std::string Whose(const Expecting &e)
    {
        if (!e.parent)
            return "the file's first chunk";
        const char *name = ChunkName(e.parent->id);
        const std::string who = Printf("0x%04X", e.parent->id) + (name ? std::string(" ") + name : std::string()) +
                                Printf(" at %" PRIu64, e.parent->offset);
        if (e.beyond)
            return "the reader, past the end of " + who + ", still takes what follows as its children";
        return who + Printf(" says %" PRIu32 " more bytes", e.remaining);
    }

    // Reads a header at the cursor and moves past it.
    bool ReadHeader(Header &h, int depth, const Expecting &expecting)
    {
        const uint64_t left = Left();
        if (left < kHeader) {
            // A chunk passed over by its length may have taken the cursor
            // past the end of the file: the read fails there, and the file
            // ends before it.
            if (pos_ > size_)
                return Fail(size_, depth,
                            Printf("the file ends here, inside the last chunk passed over, whose length takes the "
                                   "reader to %" PRIu64 "; a chunk header (6 bytes) was expected there: ",
                                   pos_) +
                                Whose(expecting));
            if (left == 0)
                return Fail(pos_, depth, "the file ends here; a chunk header (6 bytes) was expected: " + Whose(expecting));
            return Fail(pos_, depth,
                        Printf("the file ends inside a chunk header: 6 bytes were expected, %" PRIu64 " are left; ",
                               left) +
                            Whose(expecting));
        }
        h.offset = pos_;
        h.id = LoadU16(Here());
        h.length = LoadU32(Here() + 2);
        if (h.length < kHeader)
            return Fail(pos_, depth,
                        Printf("chunk 0x%04X has the length %" PRIu32 ", below 6: a chunk holds at least its own "
                               "6-byte header",
                               h.id, h.length));
        pos_ += kHeader;
        return true;
    }

    // The sub-chunks of a body of `remaining` bytes, as the reader walks
    // them: each child is peeked, visited, and its length field subtracted
    // from the 32-bit count until the count is exactly 0.
    template <typename Visit>
    bool Children(const Header &parent, uint32_t remaining, int depth, Visit visit)
    {
        bool beyond = false;
        while (remaining != 0) {
            const uint64_t at = pos_;
            Header child{};
            if (!ReadHeader(child, depth, Expecting{&parent, remaining, beyond}))
                return false;
            pos_ = at;
            if (!beyond && child.length > remaining) {
                beyond = true;
                Add(LineKind::Break, at, depth,
                    Printf("the next chunk (0x%04X, %" PRIu32 " bytes) runs %" PRIu32
                           " bytes past the end of its parent at %" PRIu64
                           ", which ends at %" PRIu64 "; the reader takes what follows as more children of it",
                           child.id, child.length, child.length - remaining, parent.offset,
                           at + remaining));
            }
            if (!visit(child))
                return false;
            remaining -= child.length;
        }
        return true;
    }

    bool Skip(const Header &h, int depth, const char *why)
    {
        const size_t line = Emit(h, depth);
        Append(line, std::string(" [") + why + "]");
        MarkCut(h, depth);
        if (!FindChunk(h.id)) {
            // A foreign chunk: the first bytes of its body, as far as the
            // chunk and the file hold them.
            const uint64_t body = h.offset + kHeader;
            const uint64_t shown = std::min<uint64_t>({h.length - kHeader, 8, body < size_ ? size_ - body : 0});
            std::string hex;
            for (uint64_t i = 0; i < shown; ++i)
                hex += Printf(" %02X", bytes_[body + i]);
            if (shown)
                Append(line, " body" + hex + (shown < h.length - kHeader ? " ..." : ""));
        }
        pos_ += h.length; // a seek: it may pass the end of the file
        return true;
    }

    const char *SkipReason(uint16_t id, const char *known) const { return FindChunk(id) ? known : "unknown: skipped"; }

    // Whatever follows a payload in a body: complete sub-chunks, skipped.
    bool PassOver(const Header &parent, uint32_t remaining, int depth)
    {
        return Children(parent, remaining, depth, [&](const Header &child) { return Skip(child, depth, "passed over"); });
    }

    bool Library(const Header &h, int depth)
    {
        return Children(h, h.length - kHeader, depth + 1, [&](const Header &child) {
            if (!FindChunkIn(child.id, CP_LIBRARY))
                return Skip(child, depth + 1, SkipReason(child.id, "skipped in a library"));
            pos_ += kHeader;
            const size_t line = Emit(child, depth + 1);
            const int material = r_.materialsBuilt + 1;
            if (material <= entriesBuilt_)
                Append(line, Printf(" -> material %d", material));
            MarkCut(child, depth + 1);
            if (!Entry(child, depth + 1))
                return false;
            r_.materialsBuilt = material;
            return true;
        });
    }

    bool Entry(const Header &h, int depth)
    {
        unsigned slots = 0; // the slots this entry has created so far
        return Children(h, h.length - kHeader, depth + 1, [&](const Header &child) {
            const ChunkInfo *c = FindChunkIn(child.id, CP_ENTRY);
            if (!c)
                return Skip(child, depth + 1, SkipReason(child.id, "not read in an entry: skipped"));
            if (c->role == ChunkRole::Reflection && !(slots & (1u << kReflectionSlot)))
                return Skip(child, depth + 1, "before the entry's reflection map: skipped");
            const bool createsSlot = c->role == ChunkRole::MapChannel || c->role == ChunkRole::MaskChannel ||
                                     ((c->role == ChunkRole::MapSxp || c->role == ChunkRole::MaskSxp) &&
                                      child.length > kHeader);
            if (createsSlot)
                slots |= 1u << c->value;
            return Chunk(child, *c, depth + 1, false, -1);
        });
    }

    // One chunk the reader handles in its place: header, then by role.
    // `reflectionMap`: a map parameter of the reflection map, whose tiling
    // word holds the automatic reflection flags. `slot`: the map channel a
    // percentage leaf belongs to, or -1.
    bool Chunk(const Header &h, const ChunkInfo &c, int depth, bool reflectionMap, int slot)
    {
        pos_ += kHeader;
        const size_t line = Emit(h, depth);
        MarkCut(h, depth);
        const uint32_t remaining = h.length - kHeader;
        switch (c.role) {
        case ChunkRole::ColourParent: return ColourParent(h, depth);
        case ChunkRole::PercentParent:
            return Children(h, remaining, depth + 1, [&](const Header &child) {
                const ChunkInfo *leaf = FindChunkIn(child.id, CP_PERCENT);
                if (!leaf)
                    return Skip(child, depth + 1, SkipReason(child.id, "not read in a percentage: skipped"));
                return Chunk(child, *leaf, depth + 1, false, -1);
            });
        case ChunkRole::MapChannel:
        case ChunkRole::MaskChannel: return Channel(h, c, depth);
        case ChunkRole::MapSxp:
        case ChunkRole::MaskSxp: return Sxp(h, line, depth);
        case ChunkRole::String: return String(h, c, line, depth);
        default: return Payload(h, c, line, depth, reflectionMap, slot);
        }
    }

    bool ColourParent(const Header &h, int depth)
    {
        const uint32_t remaining = h.length - kHeader;
        if (remaining == 0)
            return Fail(h.offset, depth + 1,
                        "an empty colour chunk: a colour leaf (0x0010, 0x0011 or 0x0012) was expected in it");
        bool leafSeen = false;
        if (!Children(h, remaining, depth + 1, [&](const Header &child) {
                const ChunkInfo *leaf = FindChunkIn(child.id, CP_COLOUR);
                if (!leaf)
                    return Skip(child, depth + 1, SkipReason(child.id, "not read in a colour: skipped"));
                leafSeen = true;
                return Chunk(child, *leaf, depth + 1, false, -1);
            }))
            return false;
        if (!leafSeen)
            return Fail(h.offset, depth + 1, "no colour leaf (0x0010, 0x0011 or 0x0012) in this colour chunk");
        return true;
    }

    bool Channel(const Header &h, const ChunkInfo &c, int depth)
    {
        const bool mask = c.role == ChunkRole::MaskChannel;
        const int slot = c.value;
        return Children(h, h.length - kHeader, depth + 1, [&](const Header &child) {
            const ChunkInfo *leaf = FindChunkIn(child.id, mask ? CP_MASK : CP_MAP);
            if (!leaf)
                return Skip(child, depth + 1, SkipReason(child.id, mask ? "not read in a mask: skipped" : "not read in a map: skipped"));
            return Chunk(child, *leaf, depth + 1, !mask && slot == kReflectionSlot, slot);
        });
    }

    bool Sxp(const Header &h, size_t line, int depth)
    {
        const uint32_t count = h.length - kHeader;
        if (count == 0) {
            Append(line, ": empty, no slot is made");
            return true;
        }
        Append(line, Printf(": %" PRIu32 " bytes of SXP data", count));
        if (count > kMostSxpBytes || Left() < count)
            return Fail(pos_, depth + 1,
                        Printf("SXP data of %" PRIu32 " bytes: the file holds %" PRIu64 " more", count, Left()));
        pos_ += count;
        return true;
    }

    bool String(const Header &h, const ChunkInfo &c, size_t line, int depth)
    {
        const uint32_t remaining = h.length - kHeader;
        const size_t limit = c.stringLimit;
        const uint64_t left = Left();
        const size_t scan = left < limit ? static_cast<size_t>(left) : limit;
        const uint8_t *start = Here();
        const void *nul = scan ? std::memchr(start, 0, scan) : nullptr;
        if (!nul) {
            Append(line, ": " + Quoted(start, scan) + "...");
            if (left < limit)
                return Fail(pos_ + left, depth + 1, "the file ends inside the string, before its NUL");
            return Fail(pos_, depth + 1,
                        Printf("the %zu bytes from here hold no NUL: %s holds at most %zu characters", limit,
                               c.id == 0xA000 ? "a material name" : "a map file name", limit - 1));
        }
        const size_t n = static_cast<size_t>(static_cast<const uint8_t *>(nul) - start);
        Append(line, ": " + Quoted(start, n));
        pos_ += n + 1;
        const uint32_t used = static_cast<uint32_t>(n + 1);
        if (used > remaining)
            Add(LineKind::Break, h.offset, depth + 1,
                Printf("the string and its NUL (%" PRIu32 " bytes) run past the end of the chunk's %" PRIu32
                       "-byte body",
                       used, remaining));
        return PassOver(h, remaining - used, depth + 1);
    }

    bool Payload(const Header &h, const ChunkInfo &c, size_t line, int depth, bool reflectionMap, int slot)
    {
        const uint32_t remaining = h.length - kHeader;
        const uint32_t size = ChunkPayloadSize(c.payload);
        if (Left() < size)
            return Fail(pos_, depth + 1,
                        Printf("the file ends inside the payload: %" PRIu32 " bytes were expected, %" PRIu64
                               " are left",
                               size, Left()));
        const std::string value = Value(c, Here(), reflectionMap, slot);
        if (!value.empty())
            Append(line, ": " + value);
        pos_ += size;
        if (size > remaining)
            Add(LineKind::Break, h.offset, depth + 1,
                Printf("the %" PRIu32 "-byte payload runs past the end of the chunk's %" PRIu32 "-byte body", size,
                       remaining));
        const bool isSwitch = c.role == ChunkRole::Switch || c.role == ChunkRole::OptionSwitch ||
                              c.role == ChunkRole::SelfIllumSwitch;
        if (isSwitch && remaining > 0)
            Append(line, " [a switch with a body: the body is passed over]");
        return PassOver(h, remaining - size, depth + 1);
    }

    // The decoded payload of a leaf, and what the reader makes of it where
    // that differs from what the file says.
    static std::string Value(const ChunkInfo &c, const uint8_t *p, bool reflectionMap, int slot)
    {
        switch (c.role) {
        case ChunkRole::ColourFloat:
            return Float(LoadF32(p)) + " " + Float(LoadF32(p + 4)) + " " + Float(LoadF32(p + 8)) + " -> bytes " +
                   FloatComponent(LoadF32(p)) + " " + FloatComponent(LoadF32(p + 4)) + " " + FloatComponent(LoadF32(p + 8));
        case ChunkRole::ColourByte:
        case ChunkRole::ColourLinear:
        case ChunkRole::MapColour: return Rgb(p);
        case ChunkRole::PercentInt:
        case ChunkRole::AmountInt: {
            const int16_t v = LoadI16(p);
            std::string s = Printf("%d %%", v);
            if (slot == kBumpSlot && c.role == ChunkRole::PercentInt)
                s += Printf(" (bump amount %d)", BumpAmountOf(v));
            return s;
        }
        case ChunkRole::PercentFloat: {
            const float f = LoadF32(p);
            const int16_t v = PercentOf(f);
            std::string s = Float(f) + Printf(" = %d %%", v);
            if (!InInt32Range(PercentProduct(f)))
                s += " (out of the integer range)";
            if (slot == kBumpSlot)
                s += Printf(" (bump amount %d)", BumpAmountOf(v));
            return s;
        }
        case ChunkRole::WireSize:
        case ChunkRole::MapFloat: return Float(LoadF32(p));
        case ChunkRole::Shading: return Printf("%d (%s)", LoadI16(p), ShadingName(LoadI16(p)));
        case ChunkRole::OldBlur: {
            return Float(LoadF32(p)) + " (blur " + Approx(OldBlurOf(LoadF32(p))) + ")";
        }
        case ChunkRole::Rotation: return Float(LoadF32(p)) + " degrees";
        case ChunkRole::Tiling:
        case ChunkRole::OldTiling: {
            const uint16_t v = LoadU16(p);
            std::string s = reflectionMap ? Flags(v, kCubicFlagNames) : Flags(v, kMapFlagNames);
            if (c.role == ChunkRole::OldTiling && (v & TF_DECAL))
                s += Printf(" -> 0x%04X", v | TF_NO_TILE); // the older form: decal means no tiling too
            return s;
        }
        case ChunkRole::Reflection:
            return Printf("shade %u, antialias %u, flags ", p[0], p[1]) + Flags(LoadU16(p + 2), kCubicFlagNames) +
                   Printf(", size %" PRId32 ", every %" PRId32 " frames", LoadI32(p + 4), LoadI32(p + 8));
        case ChunkRole::Ignored: return "nothing read";
        default: return "";
        }
    }

    const uint8_t *bytes_;
    size_t size_;
    const LineTaker *take_;
    int entriesBuilt_;
    std::vector<Line> held_;
    uint64_t pos_ = 0; // may pass the end after a skip, as a seek does
    bool cutMarked_ = false;
    Report r_;
};

const char *KindMark(LineKind k)
{
    switch (k) {
    case LineKind::Break: return "!";
    case LineKind::Failure: return "!!";
    case LineKind::Note: return "-";
    default: return "";
    }
}

// The most bytes of a file the inspector takes (twice the synthetic
// 200,000-entry library): the walk holds the whole file in memory.
constexpr size_t kMostBytes = size_t{128} << 20;

enum class FileRead { Whole, Unopenable, Unreadable, TooLarge };

// Reads the whole file at `path` into `out`; `error` is the system's error
// number when it cannot be opened or read.
FileRead ReadWholeFile(const std::string &path, std::vector<uint8_t> &out, int &error)
{
    errno = 0;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = errno;
        return FileRead::Unopenable;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), kMostBytes)));
    uint8_t buf[65536];
    size_t n;
    FileRead read = FileRead::Whole;
    errno = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (out.size() + n > kMostBytes) {
            read = FileRead::TooLarge;
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    if (read == FileRead::Whole && std::ferror(f)) {
        error = errno;
        read = FileRead::Unreadable;
    }
    std::fclose(f);
    return read;
}

// ": " and the system's words for an error, or nothing without one.
std::string Reason(int error) { return error ? std::string(": ") + std::strerror(error) : std::string(); }

// A pipe, socket or character device: what it gave cannot be read again.
bool OnlyReadOnce(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
#if defined(S_ISSOCK)
    if (S_ISSOCK(st.st_mode))
        return true;
#endif
    return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
}

} // namespace

Report Inspect(const uint8_t *bytes, size_t size)
{
    std::vector<Line> lines;
    const LineTaker keep = [&lines](const Line &l) { lines.push_back(l); };
    Report r = Inspect(bytes, size, keep);
    r.lines = std::move(lines);
    return r;
}

Report Inspect(const uint8_t *bytes, size_t size, const LineTaker &take)
{
    const int built = Verdict(bytes, size).materialsBuilt;
    return Walker(bytes, size, &take, built).Run();
}

Report Verdict(const uint8_t *bytes, size_t size) { return Walker(bytes, size).Run(); }

ImportRead ImportReadOf(const std::string &path, std::string *reason)
{
    if (OnlyReadOnce(path))
        return ImportRead::OnceOnly;
    std::vector<uint8_t> bytes;
    int error = 0;
    const FileRead read = ReadWholeFile(path, bytes, error);
    if (reason)
        *reason = Reason(error);
    switch (read) {
    case FileRead::Unopenable: return ImportRead::Unopenable;
    case FileRead::Unreadable: return ImportRead::Unreadable;
    case FileRead::TooLarge: return ImportRead::TooLarge;
    case FileRead::Whole: break;
    }
    const Report verdict = Verdict(bytes.data(), bytes.size());
    if (verdict.readResult)
        return ImportRead::Reads;
    if (reason)
        *reason = Printf(" at offset %" PRIu64, verdict.failOffset);
    return ImportRead::Fails;
}

int FirstChunkNotALibrary(const std::string &path)
{
    if (OnlyReadOnce(path))
        return -1;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    uint8_t header[kHeader];
    const bool whole = std::fread(header, 1, sizeof header, f) == sizeof header;
    std::fclose(f);
    if (!whole)
        return -1;
    const uint16_t id = LoadU16(header);
    return FindChunkIn(id, CP_TOP) ? -1 : id;
}

std::string FormatHeading(const std::string &fileName, size_t fileSize)
{
    return names::Shown(fileName) + Printf(": %zu bytes\n", fileSize) + "   offset  id          length  chunk\n";
}

std::string FormatLine(const Line &l)
{
    const std::string indent(static_cast<size_t>(l.depth) * 2, ' ');
    if (l.kind == LineKind::Chunk)
        return Printf("%9" PRIu64 "  0x%04X  %10" PRIu32 "  ", l.offset, l.id, l.length) + indent + l.text + "\n";
    return Printf("%9" PRIu64 "  %-6s  %10s  ", l.offset, KindMark(l.kind), "") + indent + l.text + "\n";
}

std::string FormatResult(const Report &r)
{
    const char *plural = r.materialsBuilt == 1 ? "" : "s";
    if (r.readResult == 0)
        return Printf("result: an import fails at offset %" PRIu64 ", after building %d material%s\n", r.failOffset,
                      r.materialsBuilt, plural);
    if (!r.whole)
        return Printf("result: the structure breaks, yet an import reads the file and builds %d material%s\n",
                      r.materialsBuilt, plural);
    return Printf("result: an import reads the file and builds %d material%s\n", r.materialsBuilt, plural);
}

std::string FormatReport(const Report &r, const std::string &fileName)
{
    std::string out = FormatHeading(fileName, r.fileSize);
    for (const Line &l : r.lines)
        out += FormatLine(l);
    return out + FormatResult(r);
}

int RunChunksCommand(int argc, char **argv)
{
    std::vector<std::string> files;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            for (++i; i < argc; ++i)
                files.push_back(argv[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "vantrel: unknown option %s\n(try 'vantrel --help')\n", names::Shown(a).c_str());
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "vantrel: chunks needs at least one FILE\n(try 'vantrel --help')\n");
        return 2;
    }
    int status = 0;
    for (const std::string &file : files) {
        // The reports so far go out before anything is said of this file;
        // once they could not be written, no other file is read.
        if (OutputFailed())
            break;
        std::vector<uint8_t> bytes;
        int error = 0;
        const FileRead read = ReadWholeFile(file, bytes, error);
        if (read != FileRead::Whole) {
            const std::string shown = names::Shown(file);
            if (read == FileRead::TooLarge)
                std::fprintf(stderr, "vantrel: %s: larger than %d MiB, not inspected\n", shown.c_str(),
                             static_cast<int>(kMostBytes >> 20));
            else
                std::fprintf(stderr, "vantrel: %s: cannot %s the file%s\n", shown.c_str(),
                             read == FileRead::Unopenable ? "open" : "read", Reason(error).c_str());
            status = 1;
            continue;
        }
        // The lines are written as the walk makes them: the report of a
        // large file is many times its bytes. None is made once the output
        // has failed.
        const auto write = [](const std::string &text) { std::fwrite(text.data(), 1, text.size(), stdout); };
        write(FormatHeading(file, bytes.size()));
        const Report r = Inspect(bytes.data(), bytes.size(), [&write](const Line &l) {
            if (!std::ferror(stdout))
                write(FormatLine(l));
        });
        write(FormatResult(r));
        if (!r.whole)
            status = 1;
    }
    return OutputWritten(status);
}

} // namespace chunks
