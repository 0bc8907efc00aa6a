// The recursive chunk parser: the frame, the library and entry walks, and
// the handlers of the material properties and of the map parameters.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "gamma.h"
#include "reader/stream.h"

ReaderScratch readerScratch;
MaterialRecord materialRecord;

using namespace reader_internal;

namespace {

EntryBuilder entryBuilder = nullptr;

// ChunkField to record field.
constexpr RGB24 MaterialRecord::*kColourFields[] = {
    &MaterialRecord::ambient, &MaterialRecord::diffuse, &MaterialRecord::specular};
constexpr int16_t MaterialRecord::*kPercentFields[] = {
    &MaterialRecord::shininess, &MaterialRecord::shinStrength, &MaterialRecord::transparency,
    &MaterialRecord::falloff,   &MaterialRecord::reflectBlur,  &MaterialRecord::selfIllum};

// ChunkField to map field.
constexpr RGB24 MapParams::*kMapColours[] = {
    &MapParams::tint1, &MapParams::tint2, &MapParams::redTint, &MapParams::greenTint, &MapParams::blueTint};

static_assert(sizeof kColourFields / sizeof kColourFields[0] == FD_SHININESS - FD_AMBIENT, "colour fields");
static_assert(sizeof kPercentFields / sizeof kPercentFields[0] == FD_BLUR - FD_SHININESS, "percentage fields");
static_assert(sizeof kMapColours / sizeof kMapColours[0] == FD_COUNT - FD_TINT1, "map colours");

constexpr float kDegreesToRadians = 0.017453292f; // pi / 180 in single precision

// The payload size of a role's rows (the table's rows agree with their
// role on the payload).
template <ChunkRole R>
constexpr uint32_t kPayloadOf = ChunkPayloadSize(chunk_table_detail::RolePayload(R));

RGB24 ColourFromWord(uint32_t w)
{
    return RGB24{static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16)};
}

// The float colour leaf, component by component (ColourByteOf).
RGB24 ColourFromFloats(const uint32_t *w)
{
    return RGB24{ColourByteOf(FloatFromWord(w[0])), ColourByteOf(FloatFromWord(w[1])),
                 ColourByteOf(FloatFromWord(w[2]))};
}

// The host's gamma correction: the upper 8 bits of the 16-bit table entry.
RGB24 GammaCorrected(RGB24 c)
{
    auto corrected = [](uint8_t v) { return static_cast<uint8_t>(gammaMgr.dispTable[v] >> 8); };
    return RGB24{corrected(c.r), corrected(c.g), corrected(c.b)};
}

// A chunk with a fixed payload of role R: the payload is read, then `store`
// checks where it goes and stores it (answering 1, or 0 to fail); then
// the sub-chunks that follow in the body are passed over, so that a switch
// with a body leaves its siblings where they are.
template <ChunkRole R, typename Store>
int FixedPayload(FILE *f, uint32_t remaining, Store store)
{
    constexpr uint32_t size = kPayloadOf<R>;
    uint32_t word[(size + 3) / 4 + 1] = {};
    if constexpr (size > 0)
        READ_CHECK(ReadPayloadWords<size>(f, word));
    READ_CHECK(store(static_cast<const uint32_t *>(word)));
    // A body shorter than its payload wraps the count, which has then passed
    // zero: as in WalkChildren, the walk goes on beyond the parent.
    return PassOver(f, remaining - size);
}

// What a switch, an option switch and a shading chunk store in the record.
void StoreSwitch(MaterialRecord *r, const ChunkInfo &row, const uint32_t *) { r->flags |= row.value; }
void StoreOptionSwitch(MaterialRecord *r, const ChunkInfo &row, const uint32_t *)
{
    r->optionFlags = static_cast<int16_t>(r->optionFlags | row.value);
}
void StoreShading(MaterialRecord *r, const ChunkInfo &, const uint32_t *w) { r->shading = static_cast<int16_t>(w[0]); }

// What the colour and percentage leaves keep for their parents.
void KeepPercentInt(const uint32_t *w) { readerScratch.lastPercent = static_cast<int16_t>(w[0]); }
void KeepColourFloat(const uint32_t *w) { readerScratch.lastColor = ColourFromFloats(w); }
void KeepColourByte(const uint32_t *w) { readerScratch.lastColor = ColourFromWord(w[0]); }
void KeepColourLinear(const uint32_t *w) { readerScratch.lastLinearColor = ColourFromWord(w[0]); }
void KeepPercentFloat(const uint32_t *w)
{
    readerScratch.lastPercent = PercentOf(FloatFromWord(w[0]));
}

// What a percentage parent makes of its integer leaf (0x0030): the leaf's
// value kept, and the parent's field set to it.
auto IntegerPercentInto(int16_t &field)
{
    static_assert(FindChunk(0x0030)->role == ChunkRole::PercentInt, "the integer percentage leaf");
    return [&field](const uint32_t *w) {
        KeepPercentInt(w);
        field = readerScratch.lastPercent;
    };
}

// Name and map file name: a string of at most stringLimit bytes, then
// sub-chunks.
int ReadStringChunk(FILE *f, char *destination, uint32_t remaining)
{
    READ_CHECK(destination);
    uint32_t taken;
    READ_CHECK(ReadString(destination, f, readerScratch.stringLimit, &taken));
    // A string that ran past the body wraps the count, as a payload does.
    return PassOver(f, remaining - taken);
}

// A colour parent's colour from its last (not linear) colour leaf:
// gamma-corrected while the host's correction is on.
RGB24 ColourOfLastLeaf()
{
    return gammaMgr.enable != 0 ? GammaCorrected(readerScratch.lastColor) : readerScratch.lastColor;
}

// Ambient, diffuse, specular. A linear colour wins whatever the order; the
// other leaves are gamma-corrected while the host's correction is on. A
// register is used only after a leaf of its own kind has been read here.
int ReadColourParent(FILE *f, RGB24 *destination, uint32_t remaining)
{
    READ_CHECK(destination);
    bool colourSeen = false;
    bool linearSeen = false;
    READ_CHECK(remaining != 0);
    static_assert(FindChunk(0x0011)->role == ChunkRole::ColourByte, "the byte colour leaf");
    auto byteColour = [&](const uint32_t *w) {
        colourSeen = true;
        KeepColourByte(w);
    };
    auto otherChild = [&](const ChunkHeader &child) {
        const ChunkInfo *c = FindChunkIn(child.id, CP_COLOUR);
        if (!c)
            return SkipChunkBody(f, child);
        (c->role == ChunkRole::ColourLinear ? linearSeen : colourSeen) = true;
        return HandleChunk(f, *c, child.length - kChunkHeaderSize, nullptr);
    };
    READ_CHECK((WalkChildrenTakingLeaf<0x0011, CP_COLOUR>(f, remaining, byteColour, otherChild)));
    if (linearSeen) {
        *destination = readerScratch.lastLinearColor;
        return 1;
    }
    READ_CHECK(colourSeen);
    *destination = ColourOfLastLeaf();
    return 1;
}

// A percentage property: the last percentage leaf wins; without one the
// field keeps its value.
int ReadPercentParent(FILE *f, const ChunkInfo &c, uint32_t remaining)
{
    MaterialRecord *record = readerScratch.currentRecord;
    READ_CHECK(record);
    int16_t &field = record->*kPercentFields[c.value - FD_SHININESS];
    auto otherChild = [&](const ChunkHeader &child) {
        const ChunkInfo *leaf = FindChunkIn(child.id, CP_PERCENT);
        if (!leaf)
            return SkipChunkBody(f, child);
        READ_CHECK(HandleChunk(f, *leaf, child.length - kChunkHeaderSize, nullptr));
        field = readerScratch.lastPercent;
        return 1;
    };
    return WalkChildrenTakingLeaf<0x0030, CP_PERCENT>(f, remaining, IntegerPercentInto(field), otherChild);
}

// One child of a material entry: recognised ones are parsed with the
// destination their role needs, all others skipped.
int ReadEntryChild(FILE *f, MaterialRecord *record, const ChunkHeader &child)
{
    const ChunkInfo *c = FindChunkIn(child.id, CP_ENTRY);
    if (!c)
        return SkipChunkBody(f, child);
    void *destination = nullptr;
    switch (c->role) {
    case ChunkRole::String:
        // Most often the name and its NUL, nothing after them.
        if (TakeWholeString(f, *c, child, record->name))
            return 1;
        readerScratch.stringLimit = c->stringLimit;
        destination = record->name;
        break;
    case ChunkRole::ColourParent: {
        RGB24 &colour = record->*kColourFields[c->value - FD_AMBIENT];
        // Most often one byte colour: what ReadColourParent makes of it.
        if (TakeSoleLeaf<0x0011, CP_COLOUR>(f, child, [&](const uint32_t *w) {
                KeepColourByte(w);
                colour = ColourOfLastLeaf();
            }))
            return 1;
        destination = &colour;
        break;
    }
    case ChunkRole::Switch:
    case ChunkRole::OptionSwitch:
        // Most often empty: what its handler stores, at once.
        if (child.length == kChunkHeaderSize) {
            if (c->role == ChunkRole::Switch)
                StoreSwitch(record, *c, nullptr);
            else
                StoreOptionSwitch(record, *c, nullptr);
            return 1;
        }
        break;
    case ChunkRole::Shading:
        // Most often its word and nothing after it.
        static_assert(kPayloadOf<ChunkRole::Shading> == 2, "a shading chunk's payload");
        if (child.length == kChunkHeaderSize + 2 && InBuffer(f, 2)) {
            const uint32_t w = LoadU16(BufferedBytes(f));
            PassBuffered(f, 2);
            StoreShading(record, *c, &w);
            return 1;
        }
        break;
    case ChunkRole::PercentParent: {
        // Most often one integer percentage: what ReadPercentParent makes
        // of it.
        int16_t &field = record->*kPercentFields[c->value - FD_SHININESS];
        if (TakeSoleLeaf<0x0030, CP_PERCENT>(f, child, IntegerPercentInto(field)))
            return 1;
        break;
    }
    case ChunkRole::Reflection:
        // Only for a reflection slot that the entry has already created.
        if (!record->maps[kReflectionSlot])
            return SkipChunkBody(f, child);
        destination = &record->maps[kReflectionSlot]->map;
        break;
    default: break;
    }
    return HandleChunk(f, *c, child.length - kChunkHeaderSize, destination);
}

int ReadEntry(FILE *f, uint32_t remaining)
{
    MaterialRecord *record = readerScratch.currentRecord;
    READ_CHECK(record);
    READ_CHECK(WalkChildren(f, remaining, [&](const ChunkHeader &child) { return ReadEntryChild(f, record, child); }));
    ApplyEntryFixUps(record);
    return 1;
}

// One entry of a library: read into the single record, handed to the
// builder, and its map slots released before the next entry is read. The
// record holds no slots when an entry starts: the read released them at its
// start (ParseChunk), and each entry releases its own once built, whatever
// the builder answered; an entry whose read fails ends the read.
int ReadAndBuildEntry(FILE *f, const ChunkInfo &c, const ChunkHeader &entry)
{
    MaterialRecord *record = &materialRecord;
    readerScratch.currentRecord = record;
    InitMaterialRecord(record);
    READ_CHECK(HandleChunk(f, c, entry.length - kChunkHeaderSize, nullptr));
    const int built = entryBuilder ? entryBuilder(record) : 1;
    ReleaseMapSlots(record);
    READ_CHECK(built);
    return 1;
}

int ReadLibrary(FILE *f, uint32_t remaining)
{
    return WalkChildren(f, remaining, [f](const ChunkHeader &child) {
        const ChunkInfo *c = FindChunkIn(child.id, CP_LIBRARY);
        return c ? ReadAndBuildEntry(f, *c, child) : SkipChunkBody(f, child);
    });
}

int16_t ShininessStrength(int16_t shininess)
{
    const double s = std::sin(static_cast<double>(shininess) * static_cast<double>(0.01f) * 1.5707) * 100.0 + 0.5;
    return static_cast<int16_t>(TruncateToInt32(s));
}

} // namespace

namespace reader_internal {

// The sine and cosine of a rotation, kept for the angle last seen: most
// maps of a library share their angle, most often 0.
namespace {
struct RotationCache {
    bool known;
    uint32_t angleBits;
    float angleSin, angleCos;
};
RotationCache rotationCache = {false, 0, 0.0f, 1.0f};
} // namespace

void StoreRotation(MapParams *params, uint32_t angleBits)
{
    RotationCache &r = rotationCache;
    if (!r.known || r.angleBits != angleBits) {
        // The product of the two floats is exact in double.
        const double a = static_cast<double>(FloatFromWord(angleBits)) * static_cast<double>(kDegreesToRadians);
        r.angleSin = static_cast<float>(std::sin(a));
        r.angleCos = static_cast<float>(std::cos(a));
        r.angleBits = angleBits;
        r.known = true;
    }
    params->angleSin = r.angleSin;
    params->angleCos = r.angleCos;
}

void ApplyEntryFixUps(MaterialRecord *record)
{
    if (record->shading == 0) {
        // Wire frame.
        record->shading = 1;
        record->flags |= MF_WIRE | MF_TWO_SIDED;
        record->shininess = 0;
        record->shinStrength = 0;
        record->transparency = 0;
    }
    if (record->falloff < 0) {
        // Made positive; -32768 has no positive 16-bit counterpart and
        // becomes the largest one, so a complete entry's falloff is never
        // negative.
        record->flags |= MF_FALLOFF_IN;
        record->falloff = record->falloff == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-record->falloff);
    }
    if (record->flags & MF_DECAL) {
        ApplyDecal(record);
        record->flags &= ~static_cast<uint32_t>(MF_DECAL);
    }
    if (record->shinStrength == 255)
        record->shinStrength = ShininessStrength(record->shininess);
}

int ParseChunkAt(FILE *f, void *destination, uint8_t place)
{
    ChunkHeader h = {0, 0};
    READ_CHECK(ReadChunkHeader(f, &h));
    return ParseChunkBody(f, h, destination, place);
}

int ParseChunkBody(FILE *f, const ChunkHeader &h, void *destination, uint8_t place)
{
    const ChunkInfo *c = FindChunkIn(h.id, place);
    if (!c)
        return 1;
    return HandleChunk(f, *c, h.length - kChunkHeaderSize, destination);
}

} // namespace reader_internal

namespace {

// The handler of the chunks of role R. Each role has a function of its
// own, reached from HandleChunk by one jump through a table, so that a
// leaf saves only the registers its own small work needs: one function
// for every role saved all of them for each of the some forty chunks an
// entry has.
template <ChunkRole R>
READER_NOINLINE int HandleRole(FILE *f, const ChunkInfo &c, uint32_t remaining, void *destination)
{
    using Role = ChunkRole;
    // A fixed payload goes to the current record or to the destination;
    // each payload is read before that is checked.
    auto toRecord = [&](auto store) {
        return FixedPayload<R>(f, remaining, [&c, store](const uint32_t *w) {
            READ_CHECK(readerScratch.currentRecord);
            store(readerScratch.currentRecord, c, w);
            return 1;
        });
    };
    // A map parameter's destination is the map's params (or the slot's
    // reflection settings).
    auto toParams = [&](auto store) {
        return FixedPayload<R>(f, remaining, [&c, destination, store](const uint32_t *w) {
            READ_CHECK(destination);
            store(static_cast<MapParams *>(destination), c, w);
            return 1;
        });
    };
    // A leaf of a parent: its value is kept for the parent.
    auto toScratch = [&](void (*keep)(const uint32_t *)) {
        return FixedPayload<R>(f, remaining, [keep](const uint32_t *w) {
            keep(w);
            return 1;
        });
    };
    using Record = MaterialRecord;
    using W = const uint32_t *;

    if constexpr (R == Role::Library) {
        return ReadLibrary(f, remaining);
    } else if constexpr (R == Role::Entry) {
        return ReadEntry(f, remaining);
    } else if constexpr (R == Role::ColourParent) {
        return ReadColourParent(f, static_cast<RGB24 *>(destination), remaining);
    } else if constexpr (R == Role::PercentParent) {
        return ReadPercentParent(f, c, remaining);
    } else if constexpr (R == Role::MapChannel) {
        return MapChannel(f, c.value, remaining);
    } else if constexpr (R == Role::MaskChannel) {
        return MaskChannel(f, c.value, remaining);
    } else if constexpr (R == Role::MapSxp) {
        return SxpData(f, c.value, remaining, 0);
    } else if constexpr (R == Role::MaskSxp) {
        return SxpData(f, c.value, remaining, 1);
    } else if constexpr (R == Role::String) {
        return ReadStringChunk(f, static_cast<char *>(destination), remaining);
    } else if constexpr (R == Role::ColourFloat) {
        return toScratch(KeepColourFloat);
    } else if constexpr (R == Role::ColourByte) {
        return toScratch(KeepColourByte);
    } else if constexpr (R == Role::ColourLinear) {
        return toScratch(KeepColourLinear);
    } else if constexpr (R == Role::PercentInt || R == Role::AmountInt) {
        return toScratch(KeepPercentInt);
    } else if constexpr (R == Role::PercentFloat) {
        return toScratch(KeepPercentFloat);
    } else if constexpr (R == Role::Ignored) {
        return FixedPayload<R>(f, remaining, [](W) { return 1; });
    } else if constexpr (R == Role::Switch) {
        return toRecord(StoreSwitch);
    } else if constexpr (R == Role::OptionSwitch) {
        return toRecord(StoreOptionSwitch);
    } else if constexpr (R == Role::SelfIllumSwitch) {
        return toRecord([](Record *r, const ChunkInfo &row, W) {
            r->flags |= row.value;
            r->selfIllum = 100;
        });
    } else if constexpr (R == Role::WireSize) {
        return toRecord([](Record *r, const ChunkInfo &, W w) { r->wireSize = FloatFromWord(w[0]); });
    } else if constexpr (R == Role::Shading) {
        return toRecord(StoreShading);
    } else if constexpr (R == Role::Tiling) {
        return toParams([](MapParams *p, const ChunkInfo &, W w) { p->tiling = static_cast<uint16_t>(w[0]); });
    } else if constexpr (R == Role::OldTiling) {
        return toParams([](MapParams *p, const ChunkInfo &, W w) {
            uint16_t tiling = static_cast<uint16_t>(w[0]);
            if (tiling & TF_DECAL)
                tiling |= TF_NO_TILE;
            p->tiling = tiling;
        });
    } else if constexpr (R == Role::MapFloat) {
        return toParams([](MapParams *p, const ChunkInfo &row, W w) {
            MapFloatField(p, row) = FloatFromWord(w[0]);
        });
    } else if constexpr (R == Role::OldBlur) {
        return toParams([](MapParams *p, const ChunkInfo &row, W w) {
            MapFloatField(p, row) = static_cast<float>(OldBlurOf(FloatFromWord(w[0])));
        });
    } else if constexpr (R == Role::MapColour) {
        return toParams([](MapParams *p, const ChunkInfo &row, W w) {
            p->*kMapColours[row.value - FD_TINT1] = ColourFromWord(w[0]);
        });
    } else if constexpr (R == Role::Rotation) {
        return toParams([](MapParams *p, const ChunkInfo &, W w) { StoreRotation(p, w[0]); });
    } else if constexpr (R == Role::Reflection) {
        return toParams([](MapParams *p, const ChunkInfo &, W w) {
            p->cubicShade = static_cast<uint8_t>(w[0]);
            p->cubicAntialias = static_cast<uint8_t>(w[0] >> 8);
            p->tiling = static_cast<uint16_t>(w[0] >> 16);
            p->cubicSize = static_cast<int32_t>(w[1]);
            p->cubicNth = static_cast<int32_t>(w[2]);
        });
    } else {
        static_assert(R != R, "every role has its handler");
    }
}

template <std::size_t... I>
constexpr std::array<int (*)(FILE *, const ChunkInfo &, uint32_t, void *), sizeof...(I)>
RoleHandlers(std::index_sequence<I...>)
{
    return {&HandleRole<static_cast<ChunkRole>(I)>...};
}

constexpr auto kRoleHandlers = RoleHandlers(std::make_index_sequence<kChunkRoleCount>());

} // namespace

namespace reader_internal {

// `c` is a row of kChunkTable, whose every role has its handler
// (RowsConsistent).
int HandleChunk(FILE *f, const ChunkInfo &c, uint32_t remaining, void *destination)
{
    return kRoleHandlers[static_cast<std::size_t>(c.role)](f, c, remaining, destination);
}

} // namespace reader_internal

// The first chunk of a file. Only a library is handled here. Any other
// first chunk is taken like an identifier without a handler, even one that
// has a handler inside a library (an entry, a property, a map parameter):
// those write to a record or a destination that only the library walk
// prepares. The read then answers 1 with no material built, and the body
// is not read. A read also starts by releasing map slots that a failed
// read left behind.
//
// A chunk that is passed over may run past the end of the file: the next
// read then fails. When no read comes after it (the cut is in the last
// chunk passed over), the read fails at its end, as a file cut short
// anywhere inside the library does.
int ParseChunk(FILE *f, void *destination)
{
    ReleaseMapSlots(&materialRecord);
    StreamLockGuard lock(f);
    StartRead();
    const int result = ParseChunkAt(f, destination, CP_TOP) && EndsInStream();
    ReleaseSpareSlots();
    return result;
}

void SetEntryBuilder(EntryBuilder builder) { entryBuilder = builder; }

void ReleaseReaderState()
{
    ReleaseMapSlots(&materialRecord);
    ReleaseSpareSlots();
}
