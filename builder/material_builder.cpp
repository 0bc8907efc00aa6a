#include "builder/builder.h"
#include "builder/material_table.h"

namespace {

// What a map slot is for. Texture 1 and texture 2 share channel 1; the others
// each feed a channel of their own.
enum class SlotRole { Texture1, Texture2, Opacity, Bump, Specular, Shininess, SelfIllum, Reflection };

// A material setting that a map in the slot takes over from the scalar value.
typedef void (StdMat2::*FloatSetter)(float v, TimeValue t);

struct SlotFacts {
    int channel;
    SlotRole role;
    // Set to 0.0 before the map is built, or null when the slot takes over
    // nothing.
    FloatSetter takenOver;
    // True: taken over only when the map's amount is below 100 %.
    bool onlyBelowFull;
};

constexpr int kTexture1Channel = 1;

// Indexed by slot number.
constexpr SlotFacts kSlotFacts[] = {
    {1, SlotRole::Texture1, nullptr, false},
    {1, SlotRole::Texture2, nullptr, false},
    {6, SlotRole::Opacity, &StdMat2::SetOpacity, true},
    {8, SlotRole::Bump, nullptr, false},
    {2, SlotRole::Specular, nullptr, false},
    {4, SlotRole::Shininess, &StdMat2::SetShinStr, false},
    {5, SlotRole::SelfIllum, &StdMat2::SetSelfIllum, true},
    {9, SlotRole::Reflection, nullptr, false},
};
static_assert(sizeof kSlotFacts / sizeof kSlotFacts[0] == kSlotCount, "one entry per map slot");
static_assert(kSlotFacts[kBumpSlot].role == SlotRole::Bump, "the bump slot");
static_assert(kSlotFacts[kReflectionSlot].role == SlotRole::Reflection, "the reflection slot");
static_assert(kSlotFacts[0].channel == kTexture1Channel && kSlotFacts[1].channel == kTexture1Channel,
              "texture 1 and texture 2 share a channel");
// A bump map made as a bitmap is ten times as strong as its percentage says;
// a procedural one brings its own strength.
constexpr float kBitmapBumpScale = 10.0f;

// A percentage as a single-precision fraction: 100 gives exactly 1.0.
float AmountFraction(int percent)
{
    return static_cast<float>(percent) * 0.01f;
}

int ShadingType(int shading)
{
    switch (shading) {
    case 1:
        return 0;
    case 4:
        return 2;
    default:
        return 1;
    }
}

int Switch(uint32_t flags, uint32_t bit)
{
    return (flags & bit) ? 1 : 0;
}

// Per-material state that texture 2 depends on.
struct Texture1State {
    int placed = 0; // slot 0 put a texture that is not null into channel 1
    float amount = 0.0f;
};

void SetScalars(StdMat2 *mtl, const MaterialRecord *r)
{
    mtl->SetShading(ShadingType(r->shading));
    mtl->SetAmbient(ColorFromRGB24(r->ambient), 0);
    const Color diffuse = ColorFromRGB24(r->diffuse); // also the filter colour
    mtl->SetDiffuse(diffuse, 0);
    mtl->SetFilter(diffuse, 0);
    mtl->SetSpecular(ColorFromRGB24(r->specular), 0);
    mtl->SetShininess(AmountFraction(r->shininess), 0);
    mtl->SetShinStr(AmountFraction(r->shinStrength), 0);
    mtl->SetOpacity(1.0f - AmountFraction(r->transparency), 0);
    mtl->SetOpacFalloff(AmountFraction(r->falloff), 0);
    mtl->SetFalloffOut(Switch(r->flags, MF_FALLOFF_IN) ? 0 : 1);
    mtl->SetSelfIllum(AmountFraction(r->selfIllum), 0);
    mtl->SetWireSize(r->wireSize, 0);
    mtl->SetFaceMap(Switch(r->flags, MF_FACE_MAP));
    mtl->SetSoften(Switch(r->flags, MF_SOFTEN));
    mtl->SetWire(Switch(r->flags, MF_WIRE));
    mtl->SetTwoSided(Switch(r->flags, MF_TWO_SIDED));
    mtl->SetTransparencyType(Switch(r->flags, MF_ADDITIVE) ? 1 : 2);
    mtl->SetWireUnits(Switch(r->flags, MF_WIRE_ABS));
}

// Wraps t in a mask texture when the slot's mask has a file name.
Texmap *WrapInMask(Texmap *t, const MapSlot *s, const MaterialRecord *r)
{
    if (s->mask.fileName[0] == '\0')
        return t;
    auto *w = static_cast<Texmap *>(CreateInstance(TEXMAP_CLASS_ID, MASK_CLASS_ID));
    int ignored = 0;
    Texmap *m = BuildTexture(&s->mask, r, &ignored);
    w->SetSubTexmap(1, m);
    w->SetSubTexmap(0, t);
    return w;
}

// The reflection slot: a bitmap, or an automatic flat mirror or cubic map.
void BuildReflectionSlot(StdMat2 *mtl, const MapSlot *s, const MaterialRecord *r, int ch)
{
    const MapParams &p = s->map;
    const int cubic = p.tiling & 0xFF;
    const int rerender = (cubic & CF_FIRST_FRAME_ONLY) ? 0 : 1;
    Texmap *t;
    if (!(cubic & CF_AUTOMATIC)) {
        int ignored = 0;
        t = BuildTexture(&p, r, &ignored);
    } else if (cubic & CF_MIRROR) {
        StdMirror *mirror = NewDefaultStdMirror();
        mirror->SetDoNth(rerender);
        mirror->SetNth(p.cubicNth);
        t = mirror;
    } else {
        StdCubic *cube = NewDefaultStdCubic();
        cube->SetSize(p.cubicSize, 0);
        cube->SetDoNth(rerender);
        cube->SetNth(p.cubicNth);
        t = cube;
    }
    t = WrapInMask(t, s, r);
    mtl->SetSubTexmap(ch, t);
    mtl->SetTexmapAmt(ch, AmountFraction(s->amount), 0);
}

// Texture 2 over texture 1 in a composite of two sub-maps.
void LayerOverTexture1(StdMat2 *mtl, Texmap *t, float a, const Texture1State &tex1)
{
    MultiTex *comp = NewDefaultCompositeTex();
    comp->SetNumSubTexmaps(2);
    Texmap *t1 = mtl->GetSubTexmap(kTexture1Channel);
    comp->SetSubTexmap(0, t1);
    comp->SetSubTexmap(1, t);
    mtl->SetSubTexmap(kTexture1Channel, comp);
    if (t1)
        t1->SetOutputLevel(0, tex1.amount);
    if (t)
        t->SetOutputLevel(0, a);
    mtl->SetTexmapAmt(kTexture1Channel, 1.0f, 0);
}

// Slots 0 to 6.
void BuildMapSlot(StdMat2 *mtl, const MapSlot *s, const MaterialRecord *r, int slot,
                  Texture1State *tex1)
{
    const SlotFacts &facts = kSlotFacts[slot];
    const int ch = facts.channel;
    float a = AmountFraction(s->amount);

    if (facts.takenOver && (!facts.onlyBelowFull || a < 1.0f))
        (mtl->*facts.takenOver)(0.0f, 0);
    if (facts.role == SlotRole::Shininess) // evaluated wider, rounded once
        a = static_cast<float>(static_cast<double>(r->shinStrength) * a * 0.01f);

    int sxpDataApplied = 0;
    Texmap *t = BuildTexture(&s->map, r, &sxpDataApplied);
    if (facts.role == SlotRole::Bump && !sxpDataApplied)
        a = a * kBitmapBumpScale;
    mtl->SetTexmapAmt(ch, a, 0);
    t = WrapInMask(t, s, r);

    if (facts.role == SlotRole::Texture2 && tex1->placed) {
        LayerOverTexture1(mtl, t, a, *tex1);
    } else if (facts.role == SlotRole::Texture2) {
        // Its amount is set once more, after the map: the host sees it twice.
        mtl->SetSubTexmap(ch, t);
        mtl->SetTexmapAmt(ch, a, 0);
    } else {
        mtl->SetSubTexmap(ch, t);
        if (facts.role == SlotRole::Texture1 && t) {
            tex1->placed = 1;
            tex1->amount = a;
        }
    }
}

} // namespace

Color ColorFromRGB24(RGB24 c)
{
    constexpr float k = 0.003921569f; // 1/255
    return Color(static_cast<float>(c.r) * k, static_cast<float>(c.g) * k,
                 static_cast<float>(c.b) * k);
}

int SlotToChannel(int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return 1;
    return kSlotFacts[slot].channel;
}

int BuildStandardMaterial(const MaterialRecord *record)
{
    StdMat2 *mtl = NewDefaultStdMat();
    mtl->SetName(CStr(record->name));
    SetScalars(mtl, record);

    Texture1State tex1;
    // Unrolled: each slot's number, channel and facts are then constants
    // in its own copy of the body, and an empty slot costs a load and a
    // branch.
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
    for (int i = 0; i < kSlotCount; ++i) {
        const MapSlot *s = record->maps[i];
        if (!s)
            continue;
        const int ch = SlotToChannel(i);
        if (i == kReflectionSlot)
            BuildReflectionSlot(mtl, s, record, ch);
        else
            BuildMapSlot(mtl, s, record, i, &tex1);
        mtl->EnableMap(ch, s->enabled);
    }

    AppendToMaterialTable(mtl);
    return 1;
}
