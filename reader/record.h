// The parsed form of one material entry: the record, its map slots and
// their parameters.
#pragma once

#include <cstdint>

struct RGB24 {
    uint8_t r, g, b;
};

// Bits of MaterialRecord::flags.
enum MaterialFlags : uint32_t {
    MF_TWO_SIDED = 0x0001,
    MF_SELF_ILLUM = 0x0002,
    MF_DECAL = 0x0004,
    MF_ADDITIVE = 0x0008,
    MF_WIRE = 0x0010,
    MF_FALLOFF_IN = 0x0080,
    MF_SUPERSAMPLE = 0x0800,
    MF_FACE_MAP = 0x1000,
    MF_SOFTEN = 0x2000,
    MF_WIRE_ABS = 0x4000,
};

// Bits of MapParams::tiling in every map and mask but the reflection map.
enum MapFlags : uint16_t {
    TF_DECAL = 0x0001,
    TF_MIRROR = 0x0002,
    TF_INVERT = 0x0008,
    TF_NO_TILE = 0x0010,
    TF_SUMMED_AREA = 0x0020,
    TF_ALPHA_SOURCE = 0x0040,
    TF_TINT = 0x0080,
    TF_IGNORE_ALPHA = 0x0100,
    TF_RGB_TINT = 0x0200,
};

// Bits of the reflection map's tiling word: the automatic reflection.
enum CubicFlags : uint16_t {
    CF_AUTOMATIC = 0x0001,
    CF_FIRST_FRAME_ONLY = 0x0008,
    CF_MIRROR = 0x0010,
};

constexpr int kSlotCount = 8;
constexpr int kBumpSlot = 3;
constexpr int kReflectionSlot = 7;

// A block of SXP procedural-texture data: a 32-bit byte count followed by
// that many bytes, in one heap allocation.
struct SxpBlock {
    int32_t count;
    unsigned char *Data() { return reinterpret_cast<unsigned char *>(this + 1); }
    const unsigned char *Data() const { return reinterpret_cast<const unsigned char *>(this + 1); }
};
// The host is handed Data() and reads the byte count in the four bytes
// before it.
static_assert(sizeof(SxpBlock) == sizeof(int32_t), "an SXP block's data follows its count at once");
// The most data bytes a block takes: the block's whole size, its count
// included, fits an int32.
constexpr uint32_t kMostSxpBytes = static_cast<uint32_t>(INT32_MAX) - sizeof(SxpBlock);

struct MapParams {
    uint8_t isReflection;
    char fileName[13];
    uint8_t cubicShade;
    uint8_t cubicAntialias;
    uint16_t tiling;
    SxpBlock *sxpData; // owned
    int32_t cubicSize; // the reflection map's automatic reflection size
    int32_t cubicNth;
    float blur;
    float uScale, vScale;
    float uOffset, vOffset;
    float angleSin, angleCos;
    RGB24 tint1, tint2;
    RGB24 redTint, greenTint, blueTint;
};

struct MapSlot {
    uint8_t enabled;
    int32_t amount;
    MapParams map;
    MapParams mask;
};

struct MaterialRecord {
    char name[17];
    RGB24 ambient, diffuse, specular;
    int16_t transparency;
    int16_t shading;
    uint32_t flags;
    int16_t optionFlags;
    int16_t shininess;
    int16_t shinStrength;
    int16_t falloff;
    int16_t reflectBlur;
    int16_t selfIllum;
    float wireSize;
    MapSlot *maps[kSlotCount]; // owned; null while a slot is absent
};

void InitMaterialRecord(MaterialRecord *record);
// A new slot with its defaults, or null when memory is exhausted.
MapSlot *NewMapSlot(int slot);
// A slot's amount, map and mask set to their defaults; `enabled` and the
// padding are left as they are (NewMapSlot copies one made in zeroed
// storage).
void InitMapSlot(MapSlot *s, int slot);
void InitMapParams(MapParams *p, int slot, int isMask);
void ApplyDecal(MaterialRecord *record);
// Releases the record's slots and their SXP blocks and clears the pointers.
void ReleaseMapSlots(MaterialRecord *record);
