// Every chunk identifier the material library reader knows, written once as
// data. The reader dispatches on this table; the command-line host's chunk
// inspector names and decodes chunks with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record.h"

// Where the reader recognises a chunk: bits of ChunkInfo::where. A chunk met
// anywhere else has no handler there: inside a parent its body is passed
// over; as the first chunk of a file it ends the read (ParseChunk).
enum ChunkPlace : uint8_t {
    CP_TOP = 0x01,     // the first chunk of the file
    CP_LIBRARY = 0x02, // child of a material library
    CP_ENTRY = 0x04,   // child of a material entry
    CP_COLOUR = 0x08,  // child of an ambient, diffuse or specular chunk
    CP_PERCENT = 0x10, // child of a percentage chunk
    CP_MAP = 0x20,     // child of a map channel
    CP_MASK = 0x40,    // child of a mask channel
};

// What the body of a chunk starts with.
enum class ChunkPayload : uint8_t {
    Children,   // no payload: the body is sub-chunks, which the reader walks
    Empty,      // no payload: whatever the body holds is passed over as sub-chunks
    String,     // NUL-terminated text, at most stringLimit bytes with the NUL
    Rgb,        // 3 x uint8: red, green, blue
    FloatRgb,   // 3 x float32: red, green, blue, 1.0 = full
    Int16,      // int16
    UInt16,     // uint16
    Float32,    // float32
    Reflection, // uint8 shade, uint8 antialias, uint16 flags, int32 size, int32 nth frame
    Raw,        // the whole body is data with no structure the reader knows
};

// The payload bytes a fixed payload has (0 for the others); whatever follows
// the payload in the body is sub-chunks.
constexpr uint32_t ChunkPayloadSize(ChunkPayload p)
{
    switch (p) {
    case ChunkPayload::Rgb: return 3;
    case ChunkPayload::FloatRgb: return 12;
    case ChunkPayload::Int16:
    case ChunkPayload::UInt16: return 2;
    case ChunkPayload::Float32: return 4;
    case ChunkPayload::Reflection: return 12;
    default: return 0;
    }
}

// What the reader does with a chunk where it recognises it.
enum class ChunkRole : uint8_t {
    Library,         // walks the library's entries
    Entry,           // walks one material entry
    String,          // material name or map file name
    ColourParent,    // walks colour leaves into the colour named by `value`
    ColourFloat,     // leaf: lastColor from floats
    ColourByte,      // leaf: lastColor
    ColourLinear,    // leaf: lastLinearColor
    PercentParent,   // walks percentage leaves into the field named by `value`
    PercentInt,      // leaf: lastPercent
    PercentFloat,    // leaf: lastPercent from a fraction
    AmountInt,       // map amount leaf: lastPercent, exempt from the bump rule
    Switch,          // sets the MaterialFlags bit `value`
    OptionSwitch,    // sets the optionFlags bit `value`
    SelfIllumSwitch, // sets MF_SELF_ILLUM and a self-illumination of 100
    WireSize,        // wireSize
    Shading,         // shading
    Ignored,         // recognised, nothing read
    MapChannel,      // the map channel of slot `value`
    MaskChannel,     // the mask channel of slot `value`
    MapSxp,          // SXP data of the map of slot `value`
    MaskSxp,         // SXP data of the mask of slot `value`
    Reflection,      // automatic reflection settings of slot 7
    Tiling,          // tiling flags
    OldTiling,       // tiling flags, older form: decal also means no tiling
    MapFloat,        // the map float named by `value`
    OldBlur,         // blur, older scale
    Rotation,        // rotation angle: sine and cosine
    MapColour,       // the map colour named by `value`
};
// The number of roles (the last one's value + 1).
inline constexpr size_t kChunkRoleCount = static_cast<size_t>(ChunkRole::MapColour) + 1;

// Record and map fields that a chunk names in ChunkInfo::value.
enum ChunkField : uint16_t {
    FD_AMBIENT,
    FD_DIFFUSE,
    FD_SPECULAR,
    FD_SHININESS,
    FD_SHIN_STRENGTH,
    FD_TRANSPARENCY,
    FD_FALLOFF,
    FD_REFLECT_BLUR,
    FD_SELF_ILLUM,
    FD_BLUR,
    FD_U_SCALE,
    FD_V_SCALE,
    FD_U_OFFSET,
    FD_V_OFFSET,
    FD_TINT1,
    FD_TINT2,
    FD_RED_TINT,
    FD_GREEN_TINT,
    FD_BLUE_TINT,
    FD_COUNT,
};

struct ChunkInfo {
    uint16_t id;
    const char *name;
    uint8_t where; // ChunkPlace bits; 0: known by name only, never handled
    ChunkPayload payload;
    ChunkRole role;
    // By role: the slot of a channel or SXP chunk, the bit a switch sets,
    // the ChunkField a parent, map float or map colour writes; else 0.
    uint16_t value;
    // For strings: the byte limit, NUL included; else 0.
    uint8_t stringLimit;
};

// The map parameters: what a map channel and a mask channel both recognise.
constexpr uint8_t CP_MAP_PARAMETER = CP_MAP | CP_MASK;

constexpr ChunkInfo ChunkRow(uint16_t id, const char *name, uint8_t where, ChunkPayload payload, ChunkRole role,
                             uint16_t value = 0)
{
    return ChunkInfo{id, name, where, payload, role, value, 0};
}
constexpr ChunkInfo ChunkText(uint16_t id, const char *name, uint8_t where, size_t limit)
{
    return ChunkInfo{id, name, where, ChunkPayload::String, ChunkRole::String, 0, static_cast<uint8_t>(limit)};
}

// Sorted by identifier (checked below).
inline constexpr ChunkInfo kChunkTable[] = {
    ChunkRow(0x0010, "colour (float)", CP_COLOUR, ChunkPayload::FloatRgb, ChunkRole::ColourFloat),
    ChunkRow(0x0011, "colour (byte)", CP_COLOUR, ChunkPayload::Rgb, ChunkRole::ColourByte),
    ChunkRow(0x0012, "linear colour (byte)", CP_COLOUR, ChunkPayload::Rgb, ChunkRole::ColourLinear),
    ChunkRow(0x0030, "percentage (integer)", CP_PERCENT | CP_MAP, ChunkPayload::Int16, ChunkRole::PercentInt),
    ChunkRow(0x0031, "percentage (fraction)", CP_PERCENT | CP_MAP, ChunkPayload::Float32, ChunkRole::PercentFloat),
    ChunkRow(0x3DAA, "material library", CP_TOP, ChunkPayload::Children, ChunkRole::Library),
    ChunkRow(0x3DFF, "material entry (alternative)", 0, ChunkPayload::Children, ChunkRole::Entry),
    ChunkRow(0x8000, "unused block", CP_ENTRY, ChunkPayload::Empty, ChunkRole::Ignored),
    ChunkText(0xA000, "material name", CP_ENTRY, sizeof(MaterialRecord::name)),
    ChunkRow(0xA010, "ambient colour", CP_ENTRY, ChunkPayload::Children, ChunkRole::ColourParent, FD_AMBIENT),
    ChunkRow(0xA020, "diffuse colour", CP_ENTRY, ChunkPayload::Children, ChunkRole::ColourParent, FD_DIFFUSE),
    ChunkRow(0xA030, "specular colour", CP_ENTRY, ChunkPayload::Children, ChunkRole::ColourParent, FD_SPECULAR),
    ChunkRow(0xA040, "shininess", CP_ENTRY, ChunkPayload::Children, ChunkRole::PercentParent, FD_SHININESS),
    ChunkRow(0xA041, "shininess strength", CP_ENTRY, ChunkPayload::Children, ChunkRole::PercentParent, FD_SHIN_STRENGTH),
    ChunkRow(0xA050, "transparency", CP_ENTRY, ChunkPayload::Children, ChunkRole::PercentParent, FD_TRANSPARENCY),
    ChunkRow(0xA052, "transparency falloff", CP_ENTRY, ChunkPayload::Children, ChunkRole::PercentParent, FD_FALLOFF),
    ChunkRow(0xA053, "reflection blur", CP_ENTRY, ChunkPayload::Children, ChunkRole::PercentParent, FD_REFLECT_BLUR),
    ChunkRow(0xA080, "self-illuminated", CP_ENTRY, ChunkPayload::Empty, ChunkRole::SelfIllumSwitch, MF_SELF_ILLUM),
    ChunkRow(0xA081, "two-sided", CP_ENTRY, ChunkPayload::Empty, ChunkRole::Switch, MF_TWO_SIDED),
    ChunkRow(0xA082, "decal", CP_ENTRY, ChunkPayload::Empty, ChunkRole::Switch, MF_DECAL),
    ChunkRow(0xA083, "additive", CP_ENTRY, ChunkPayload::Empty, ChunkRole::Switch, MF_ADDITIVE),
    ChunkRow(0xA084, "self-illumination", CP_ENTRY, ChunkPayload::Children, ChunkRole::PercentParent, FD_SELF_ILLUM),
    ChunkRow(0xA085, "wire", CP_ENTRY, ChunkPayload::Empty, ChunkRole::Switch, MF_WIRE),
    ChunkRow(0xA086, "supersampling", CP_ENTRY, ChunkPayload::Empty, ChunkRole::Switch, MF_SUPERSAMPLE),
    ChunkRow(0xA087, "wire size", CP_ENTRY, ChunkPayload::Float32, ChunkRole::WireSize),
    ChunkRow(0xA088, "face map", CP_ENTRY, ChunkPayload::Empty, ChunkRole::Switch, MF_FACE_MAP),
    ChunkRow(0xA08A, "falloff inward", CP_ENTRY, ChunkPayload::Empty, ChunkRole::Switch, MF_FALLOFF_IN),
    ChunkRow(0xA08C, "soften", CP_ENTRY, ChunkPayload::Empty, ChunkRole::Switch, MF_SOFTEN),
    ChunkRow(0xA08E, "wire in units", CP_ENTRY, ChunkPayload::Empty, ChunkRole::Switch, MF_WIRE_ABS),
    ChunkRow(0xA100, "shading", CP_ENTRY, ChunkPayload::Int16, ChunkRole::Shading),
    ChunkRow(0xA200, "texture 1 map", CP_ENTRY, ChunkPayload::Children, ChunkRole::MapChannel, 0),
    ChunkRow(0xA204, "specular map", CP_ENTRY, ChunkPayload::Children, ChunkRole::MapChannel, 4),
    ChunkRow(0xA210, "opacity map", CP_ENTRY, ChunkPayload::Children, ChunkRole::MapChannel, 2),
    ChunkRow(0xA220, "reflection map", CP_ENTRY, ChunkPayload::Children, ChunkRole::MapChannel, kReflectionSlot),
    ChunkRow(0xA230, "bump map", CP_ENTRY, ChunkPayload::Children, ChunkRole::MapChannel, kBumpSlot),
    ChunkRow(0xA240, "use falloff", CP_ENTRY, ChunkPayload::Empty, ChunkRole::OptionSwitch, 0x0001),
    ChunkRow(0xA250, "use reflection blur", CP_ENTRY, ChunkPayload::Empty, ChunkRole::OptionSwitch, 0x0002),
    ChunkRow(0xA252, "map amount", CP_MAP, ChunkPayload::Int16, ChunkRole::AmountInt),
    ChunkText(0xA300, "map file name", CP_MAP_PARAMETER, sizeof(MapParams::fileName)),
    ChunkRow(0xA310, "automatic reflection", CP_ENTRY, ChunkPayload::Reflection, ChunkRole::Reflection),
    ChunkRow(0xA320, "texture 1 SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MapSxp, 0),
    ChunkRow(0xA321, "texture 2 SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MapSxp, 1),
    ChunkRow(0xA322, "opacity SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MapSxp, 2),
    ChunkRow(0xA324, "bump SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MapSxp, 3),
    ChunkRow(0xA325, "specular SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MapSxp, 4),
    ChunkRow(0xA326, "shininess SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MapSxp, 5),
    ChunkRow(0xA328, "self-illumination SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MapSxp, 6),
    ChunkRow(0xA32A, "texture 1 mask SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MaskSxp, 0),
    ChunkRow(0xA32C, "texture 2 mask SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MaskSxp, 1),
    ChunkRow(0xA32E, "opacity mask SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MaskSxp, 2),
    ChunkRow(0xA330, "bump mask SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MaskSxp, 3),
    ChunkRow(0xA332, "specular mask SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MaskSxp, 4),
    ChunkRow(0xA334, "shininess mask SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MaskSxp, 5),
    ChunkRow(0xA336, "self-illumination mask SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MaskSxp, 6),
    ChunkRow(0xA338, "reflection mask SXP data", CP_ENTRY, ChunkPayload::Raw, ChunkRole::MaskSxp, 7),
    ChunkRow(0xA33A, "texture 2 map", CP_ENTRY, ChunkPayload::Children, ChunkRole::MapChannel, 1),
    ChunkRow(0xA33C, "shininess map", CP_ENTRY, ChunkPayload::Children, ChunkRole::MapChannel, 5),
    ChunkRow(0xA33D, "self-illumination map", CP_ENTRY, ChunkPayload::Children, ChunkRole::MapChannel, 6),
    ChunkRow(0xA33E, "texture 1 mask", CP_ENTRY, ChunkPayload::Children, ChunkRole::MaskChannel, 0),
    ChunkRow(0xA340, "texture 2 mask", CP_ENTRY, ChunkPayload::Children, ChunkRole::MaskChannel, 1),
    ChunkRow(0xA342, "opacity mask", CP_ENTRY, ChunkPayload::Children, ChunkRole::MaskChannel, 2),
    ChunkRow(0xA344, "bump mask", CP_ENTRY, ChunkPayload::Children, ChunkRole::MaskChannel, 3),
    ChunkRow(0xA346, "shininess mask", CP_ENTRY, ChunkPayload::Children, ChunkRole::MaskChannel, 5),
    ChunkRow(0xA348, "specular mask", CP_ENTRY, ChunkPayload::Children, ChunkRole::MaskChannel, 4),
    ChunkRow(0xA34A, "self-illumination mask", CP_ENTRY, ChunkPayload::Children, ChunkRole::MaskChannel, 6),
    ChunkRow(0xA34C, "reflection mask", CP_ENTRY, ChunkPayload::Children, ChunkRole::MaskChannel, 7),
    ChunkRow(0xA350, "tiling (older)", CP_MAP_PARAMETER, ChunkPayload::UInt16, ChunkRole::OldTiling),
    ChunkRow(0xA351, "tiling", CP_MAP_PARAMETER, ChunkPayload::UInt16, ChunkRole::Tiling),
    ChunkRow(0xA352, "blur (older)", CP_MAP_PARAMETER, ChunkPayload::Float32, ChunkRole::OldBlur, FD_BLUR),
    ChunkRow(0xA353, "blur", CP_MAP_PARAMETER, ChunkPayload::Float32, ChunkRole::MapFloat, FD_BLUR),
    ChunkRow(0xA354, "u scale", CP_MAP_PARAMETER, ChunkPayload::Float32, ChunkRole::MapFloat, FD_U_SCALE),
    ChunkRow(0xA356, "v scale", CP_MAP_PARAMETER, ChunkPayload::Float32, ChunkRole::MapFloat, FD_V_SCALE),
    ChunkRow(0xA358, "u offset", CP_MAP_PARAMETER, ChunkPayload::Float32, ChunkRole::MapFloat, FD_U_OFFSET),
    ChunkRow(0xA35A, "v offset", CP_MAP_PARAMETER, ChunkPayload::Float32, ChunkRole::MapFloat, FD_V_OFFSET),
    ChunkRow(0xA35C, "rotation", CP_MAP_PARAMETER, ChunkPayload::Float32, ChunkRole::Rotation),
    ChunkRow(0xA360, "tint colour 1", CP_MAP_PARAMETER, ChunkPayload::Rgb, ChunkRole::MapColour, FD_TINT1),
    ChunkRow(0xA362, "tint colour 2", CP_MAP_PARAMETER, ChunkPayload::Rgb, ChunkRole::MapColour, FD_TINT2),
    ChunkRow(0xA364, "red tint", CP_MAP_PARAMETER, ChunkPayload::Rgb, ChunkRole::MapColour, FD_RED_TINT),
    ChunkRow(0xA366, "green tint", CP_MAP_PARAMETER, ChunkPayload::Rgb, ChunkRole::MapColour, FD_GREEN_TINT),
    ChunkRow(0xA368, "blue tint", CP_MAP_PARAMETER, ChunkPayload::Rgb, ChunkRole::MapColour, FD_BLUE_TINT),
    ChunkRow(0xAFFF, "material entry", CP_LIBRARY, ChunkPayload::Children, ChunkRole::Entry),
};

inline constexpr size_t kChunkCount = sizeof kChunkTable / sizeof kChunkTable[0];

namespace chunk_index_detail {

constexpr uint8_t kNoRow = 0xFF;
static_assert(kChunkCount < kNoRow, "every row has an index byte");

// The row of every identifier, one byte each (kNoRow: unknown). A chunk
// is looked up at most once (a leaf taken straight from the stream's buffer
// not at all): one load is cheaper than a search of the table.
struct ChunkIndex {
    uint8_t row[65536];
};

constexpr ChunkIndex MakeChunkIndex()
{
    ChunkIndex index{};
    for (uint8_t &r : index.row)
        r = kNoRow;
    for (size_t i = 0; i < kChunkCount; ++i)
        index.row[kChunkTable[i].id] = static_cast<uint8_t>(i);
    return index;
}

inline constexpr ChunkIndex kChunkIndex = MakeChunkIndex();

} // namespace chunk_index_detail

// The row of an identifier, or null when the reader does not know it.
constexpr const ChunkInfo *FindChunk(uint16_t id)
{
    const uint8_t row = chunk_index_detail::kChunkIndex.row[id];
    return row == chunk_index_detail::kNoRow ? nullptr : &kChunkTable[row];
}

// The row of an identifier when the reader handles it in that place
// (ChunkPlace bits), else null.
constexpr const ChunkInfo *FindChunkIn(uint16_t id, uint8_t place)
{
    const ChunkInfo *c = FindChunk(id);
    return c && (c->where & place) ? c : nullptr;
}

// A map parameter, a field of MapParams: what a mask channel recognises
// (a map channel recognises these and its amount leaves).
constexpr bool IsMapParameter(const ChunkInfo &c) { return (c.where & CP_MASK) != 0; }
constexpr const ChunkInfo *FindMapParameter(uint16_t id) { return FindChunkIn(id, CP_MASK); }

// A short English name of the chunk, or null for an identifier the reader
// does not know.
inline const char *ChunkName(uint16_t id)
{
    const ChunkInfo *c = FindChunk(id);
    return c ? c->name : nullptr;
}

// Compile-time checks that the table is sorted and complete.
namespace chunk_table_detail {

using P = ChunkPayload;
using R = ChunkRole;

constexpr bool Sorted()
{
    for (size_t i = 1; i < kChunkCount; ++i)
        if (kChunkTable[i - 1].id >= kChunkTable[i].id)
            return false;
    return true;
}

constexpr int CountRole(R role, uint16_t value)
{
    int n = 0;
    for (const ChunkInfo &c : kChunkTable)
        n += c.role == role && c.value == value;
    return n;
}

// Each slot has one map channel, one mask channel, and SXP data for its
// mask and (all but the reflection slot) its map.
constexpr bool SlotsComplete()
{
    for (uint16_t s = 0; s < kSlotCount; ++s) {
        if (CountRole(R::MapChannel, s) != 1 || CountRole(R::MaskChannel, s) != 1 ||
            CountRole(R::MaskSxp, s) != 1 || CountRole(R::MapSxp, s) != (s == kReflectionSlot ? 0 : 1))
            return false;
    }
    return true;
}

// Each field is written by exactly one chunk; the blur by its two forms.
constexpr bool FieldsComplete()
{
    for (uint16_t f = 0; f < FD_COUNT; ++f) {
        int n = 0;
        for (const ChunkInfo &c : kChunkTable) {
            const bool namesField = c.role == R::ColourParent || c.role == R::PercentParent ||
                                    c.role == R::MapFloat || c.role == R::OldBlur || c.role == R::MapColour;
            n += namesField && c.value == f;
        }
        if (n != (f == FD_BLUR ? 2 : 1))
            return false;
    }
    return true;
}

// The payload each role reads.
constexpr P RolePayload(R role)
{
    switch (role) {
    case R::Library:
    case R::Entry:
    case R::ColourParent:
    case R::PercentParent:
    case R::MapChannel:
    case R::MaskChannel: return P::Children;
    case R::String: return P::String;
    case R::ColourFloat: return P::FloatRgb;
    case R::ColourByte:
    case R::ColourLinear:
    case R::MapColour: return P::Rgb;
    case R::PercentInt:
    case R::AmountInt:
    case R::Shading: return P::Int16;
    case R::PercentFloat:
    case R::WireSize:
    case R::MapFloat:
    case R::OldBlur:
    case R::Rotation: return P::Float32;
    case R::Switch:
    case R::OptionSwitch:
    case R::SelfIllumSwitch:
    case R::Ignored: return P::Empty;
    case R::MapSxp:
    case R::MaskSxp: return P::Raw;
    case R::Reflection: return P::Reflection;
    case R::Tiling:
    case R::OldTiling: return P::UInt16;
    }
    return P::Raw;
}

constexpr bool RowsConsistent()
{
    for (const ChunkInfo &c : kChunkTable) {
        if (static_cast<size_t>(c.role) >= kChunkRoleCount)
            return false;
        if (c.payload != RolePayload(c.role) || c.name == nullptr || c.name[0] == '\0')
            return false;
        if ((c.payload == P::String) != (c.stringLimit > 0))
            return false;
        if ((c.where & CP_MASK) && (c.where & CP_MAP_PARAMETER) != CP_MAP_PARAMETER)
            return false;
    }
    return true;
}

} // namespace chunk_table_detail

static_assert(chunk_table_detail::Sorted(), "kChunkTable must be sorted by identifier, without repeats");
static_assert(kChunkCount == 81, "kChunkTable must hold every identifier the reader knows");
static_assert(chunk_table_detail::SlotsComplete(), "every slot needs its map, mask and SXP chunks");
static_assert(chunk_table_detail::FieldsComplete(), "every colour, percentage and map field needs its chunk");
static_assert(chunk_table_detail::RowsConsistent(),
              "a row's role must be counted in kChunkRoleCount, its payload must be the one the role reads, and "
              "a mask channel's child must be a map channel's too");
static_assert(FindChunk(0xA000)->stringLimit == 17 && FindChunk(0xA300)->stringLimit == 13,
              "the string limits fill the name and file name fields exactly");
