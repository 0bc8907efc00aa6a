// The recursive chunk parser: the frame, the library and entry walks, and
// the handlers of the material properties and of the map parameters.
#include <cmath>
#include <cstdint>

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

static_assert(sizeof kColourFields / sizeof kColourFields[0] == FD_SHININESS - FD_AMBIENT, "colour fields");
static_assert(sizeof kPercentFields / sizeof kPercentFields[0] == FD_BLUR - FD_SHININESS, "percentage fields");

constexpr float kDegreesToRadians = 0.017453292f; // pi / 180 in single precision
constexpr float kOldBlurScale = 0.14285715f;      // 1 / 7 in single precision

// The low 8 and 16 bits of a converted value.
uint8_t LowByte(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu); }
int16_t LowWord(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu)); }

// The float colour leaf: each component times 255, kept in double,
// truncated, its low 8 bits kept.
RGB24 ColourFromFloats(const uint8_t *p)
{
    auto component = [](float v) { return LowByte(TruncateToInt32(static_cast<double>(v) * 255.0)); };
    return RGB24{component(LoadF32(p)), component(LoadF32(p + 4)), component(LoadF32(p + 8))};
}

// The host's gamma correction: the upper 8 bits of the 16-bit table entry.
RGB24 GammaCorrected(RGB24 c)
{
    auto corrected = [](uint8_t v) { return static_cast<uint8_t>(gammaMgr.dispTable[v] >> 8); };
    return RGB24{corrected(c.r), corrected(c.g), corrected(c.b)};
}

float OldBlur(float v)
{
    double blur = (static_cast<double>(v) - 1.0) * static_cast<double>(kOldBlurScale);
    if (blur < 0.0)
        blur = 0.0;
    else if (blur > 1.0)
        blur = 1.0;
    return static_cast<float>(blur);
}

// Roles whose payload goes to the current record, and roles whose payload
// goes to the destination their caller gives (the others write registers).
bool WritesRecord(ChunkRole r)
{
    return r == ChunkRole::Switch || r == ChunkRole::OptionSwitch || r == ChunkRole::SelfIllumSwitch ||
           r == ChunkRole::WireSize || r == ChunkRole::Shading;
}
bool WritesDestination(ChunkRole r)
{
    return r == ChunkRole::Tiling || r == ChunkRole::OldTiling || r == ChunkRole::MapFloat || r == ChunkRole::OldBlur ||
           r == ChunkRole::MapColour || r == ChunkRole::Rotation || r == ChunkRole::Reflection;
}

// Stores a fixed payload that has been read into `p`.
int StorePayload(const ChunkInfo &c, const uint8_t *p, void *destination)
{
    ReaderScratch &s = readerScratch;
    MaterialRecord *record = s.currentRecord;
    READ_CHECK(!WritesRecord(c.role) || record);
    READ_CHECK(!WritesDestination(c.role) || destination);
    auto *params = static_cast<MapParams *>(destination);

    switch (c.role) {
    case ChunkRole::ColourFloat: s.lastColor = ColourFromFloats(p); return 1;
    case ChunkRole::ColourByte: s.lastColor = RGB24{p[0], p[1], p[2]}; return 1;
    case ChunkRole::ColourLinear: s.lastLinearColor = RGB24{p[0], p[1], p[2]}; return 1;
    case ChunkRole::PercentInt:
    case ChunkRole::AmountInt: s.lastPercent = LoadI16(p); return 1;
    case ChunkRole::PercentFloat:
        s.lastPercent = LowWord(TruncateToInt32(static_cast<double>(LoadF32(p)) * 100.0));
        return 1;
    case ChunkRole::Ignored: return 1;

    case ChunkRole::Switch: record->flags |= c.value; return 1;
    case ChunkRole::OptionSwitch: record->optionFlags = static_cast<int16_t>(record->optionFlags | c.value); return 1;
    case ChunkRole::SelfIllumSwitch:
        record->flags |= c.value;
        record->selfIllum = 100;
        return 1;
    case ChunkRole::WireSize: record->wireSize = LoadF32(p); return 1;
    case ChunkRole::Shading: record->shading = LoadI16(p); return 1;

    case ChunkRole::Tiling: *static_cast<uint16_t *>(destination) = LoadU16(p); return 1;
    case ChunkRole::OldTiling: {
        uint16_t tiling = LoadU16(p);
        if (tiling & TF_DECAL)
            tiling |= TF_NO_TILE;
        *static_cast<uint16_t *>(destination) = tiling;
        return 1;
    }
    case ChunkRole::MapFloat: *static_cast<float *>(destination) = LoadF32(p); return 1;
    case ChunkRole::OldBlur: *static_cast<float *>(destination) = OldBlur(LoadF32(p)); return 1;
    case ChunkRole::MapColour: *static_cast<RGB24 *>(destination) = RGB24{p[0], p[1], p[2]}; return 1;
    case ChunkRole::Rotation: {
        // The product of the two floats is exact in double.
        const double r = static_cast<double>(LoadF32(p)) * static_cast<double>(kDegreesToRadians);
        params->angleSin = static_cast<float>(std::sin(r));
        params->angleCos = static_cast<float>(std::cos(r));
        return 1;
    }
    case ChunkRole::Reflection:
        params->cubicShade = p[0];
        params->cubicAntialias = p[1];
        params->tiling = LoadU16(p + 2);
        params->cubicSize = LoadI32(p + 4);
        params->cubicNth = LoadI32(p + 8);
        return 1;
    default: break;
    }
    return ReadFailed();
}

// Name and map file name: a string of at most stringLimit bytes, then
// sub-chunks.
int ReadStringChunk(FILE *f, char *destination, uint32_t remaining)
{
    READ_CHECK(destination);
    uint32_t taken;
    READ_CHECK(ReadString(destination, f, readerScratch.stringLimit, &taken));
    return PassOver(f, remaining - taken);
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
    READ_CHECK(WalkChildren(f, remaining, [&](const ChunkHeader &child) {
        const ChunkInfo *c = FindChunkIn(child.id, CP_COLOUR);
        if (!c)
            return SkipChunkBody(f, child);
        (c->role == ChunkRole::ColourLinear ? linearSeen : colourSeen) = true;
        return ParseChunkBody(f, child, nullptr, CP_COLOUR);
    }));
    if (linearSeen) {
        *destination = readerScratch.lastLinearColor;
        return 1;
    }
    READ_CHECK(colourSeen);
    *destination = gammaMgr.enable != 0 ? GammaCorrected(readerScratch.lastColor) : readerScratch.lastColor;
    return 1;
}

// A percentage property: the last percentage leaf wins; without one the
// field keeps its value.
int ReadPercentParent(FILE *f, const ChunkInfo &c, uint32_t remaining)
{
    MaterialRecord *record = readerScratch.currentRecord;
    READ_CHECK(record);
    int16_t &field = record->*kPercentFields[c.value - FD_SHININESS];
    return WalkChildren(f, remaining, [&](const ChunkHeader &child) {
        if (!FindChunkIn(child.id, CP_PERCENT))
            return SkipChunkBody(f, child);
        READ_CHECK(ParseChunkBody(f, child, nullptr, CP_PERCENT));
        field = readerScratch.lastPercent;
        return 1;
    });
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
        readerScratch.stringLimit = c->stringLimit;
        destination = record->name;
        break;
    case ChunkRole::ColourParent: destination = &(record->*kColourFields[c->value - FD_AMBIENT]); break;
    case ChunkRole::Reflection:
        // Only for a reflection slot that the entry has already created.
        if (!record->maps[kReflectionSlot])
            return SkipChunkBody(f, child);
        destination = &record->maps[kReflectionSlot]->map;
        break;
    default: break;
    }
    return ParseChunkBody(f, child, destination, CP_ENTRY);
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
// builder, and its map slots released before the next entry is read.
int ReadAndBuildEntry(FILE *f, const ChunkHeader &entry)
{
    MaterialRecord *record = &materialRecord;
    readerScratch.currentRecord = record;
    ReleaseMapSlots(record);
    InitMaterialRecord(record);
    READ_CHECK(ParseChunkBody(f, entry, nullptr, CP_LIBRARY));
    const int built = entryBuilder ? entryBuilder(record) : 1;
    ReleaseMapSlots(record);
    READ_CHECK(built);
    return 1;
}

int ReadLibrary(FILE *f, uint32_t remaining)
{
    return WalkChildren(f, remaining, [f](const ChunkHeader &child) {
        return FindChunkIn(child.id, CP_LIBRARY) ? ReadAndBuildEntry(f, child) : SkipChunkBody(f, child);
    });
}

int16_t ShininessStrength(int16_t shininess)
{
    const double s = std::sin(static_cast<double>(shininess) * static_cast<double>(0.01f) * 1.5707) * 100.0 + 0.5;
    return static_cast<int16_t>(TruncateToInt32(s));
}

} // namespace

namespace reader_internal {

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
    ChunkHeader h;
    READ_CHECK(ReadChunkHeader(f, &h));
    return ParseChunkBody(f, h, destination, place);
}

int ParseChunkBody(FILE *f, const ChunkHeader &h, void *destination, uint8_t place)
{
    const uint32_t remaining = h.length - kChunkHeaderSize;
    const ChunkInfo *c = FindChunkIn(h.id, place);
    if (!c)
        return 1;

    switch (c->role) {
    case ChunkRole::Library: return ReadLibrary(f, remaining);
    case ChunkRole::Entry: return ReadEntry(f, remaining);
    case ChunkRole::ColourParent: return ReadColourParent(f, static_cast<RGB24 *>(destination), remaining);
    case ChunkRole::PercentParent: return ReadPercentParent(f, *c, remaining);
    case ChunkRole::MapChannel: return MapChannel(f, c->value, remaining);
    case ChunkRole::MaskChannel: return MaskChannel(f, c->value, remaining);
    case ChunkRole::MapSxp: return SxpData(f, c->value, remaining, 0);
    case ChunkRole::MaskSxp: return SxpData(f, c->value, remaining, 1);
    case ChunkRole::String: return ReadStringChunk(f, static_cast<char *>(destination), remaining);
    default: break;
    }

    // A fixed payload (none for switches and 0x8000), then sub-chunks,
    // which are passed over: a switch with a body thus leaves its siblings
    // where they are.
    uint8_t payload[12];
    const uint32_t size = ChunkPayloadSize(c->payload);
    static_assert(sizeof payload >= 12, "room for the largest fixed payload");
    READ_CHECK(ReadBytes(f, payload, size));
    READ_CHECK(StorePayload(*c, payload, destination));
    return PassOver(f, remaining - size);
}

} // namespace reader_internal

// The first chunk of a file. Only a library is handled here. Any other
// first chunk is taken like an identifier without a handler, even one that
// has a handler inside a library (an entry, a property, a map parameter):
// those write to a record or a destination that only the library walk
// prepares. The read then answers 1 with no material built, and the body
// is not read. A read also starts by releasing map slots that a failed
// read left behind.
int ParseChunk(FILE *f, void *destination)
{
    ReleaseMapSlots(&materialRecord);
    StreamLockGuard lock(f);
    return ParseChunkAt(f, destination, CP_TOP);
}

void SetEntryBuilder(EntryBuilder builder) { entryBuilder = builder; }

void ReleaseReaderState() { ReleaseMapSlots(&materialRecord); }
