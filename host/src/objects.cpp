// The host objects the plug-in works on. Every operation changes the
// object's state and is appended to its call log; the coordinate generator
// and output settings of a bitmap log on the bitmap itself.
#include <cstdint>
#include <cstring>

#include "standin/model.h"
#include "text.h"

namespace standin {

using text::ColorText;
using text::Float;
using text::Quoted;

namespace {

std::string Ref(MtlBase *m) { return text::Ref(dynamic_cast<Recorded *>(m), m == nullptr); }
std::string Ref(Object *o) { return text::Ref(dynamic_cast<Recorded *>(o), o == nullptr); }

std::string Ints(int a) { return std::to_string(a); }
std::string Ints(int a, int b) { return std::to_string(a) + ", " + std::to_string(b); }

std::string MatrixText(const Matrix3 &tm)
{
    std::string out = "[";
    for (int r = 0; r < 4; ++r) {
        out += r ? ", [" : "[";
        for (int c = 0; c < 3; ++c) {
            if (c)
                out += ", ";
            out += Float(tm.m[r][c]);
        }
        out += ']';
    }
    out += ']';
    return out;
}

Texmap *SubMap(const std::map<int, Channel> &maps, int i)
{
    const auto it = maps.find(i);
    return it == maps.end() ? nullptr : it->second.texture;
}

void PutSubMap(std::map<int, Channel> &maps, int i, Texmap *m)
{
    Channel &ch = maps[i];
    ch.textureSet = true;
    ch.texture = m;
}

} // namespace

Recorded::~Recorded() = default;

void Recorded::Log(const std::string &op, const std::string &args, TimeValue t)
{
    rec.calls.push_back(Call{op, args, t});
}

// --- Standard material ---------------------------------------------------

void MaterialState::SetName(CStr n)
{
    name = n;
    nameSet = true;
    Log("SetName", Quoted(name.data()));
}

CStr &MaterialState::GetName()
{
    Log("GetName", "");
    return name;
}

void MaterialState::SetSubTexmap(int i, Texmap *m)
{
    PutSubMap(maps, i, m);
    Log("SetSubTexmap", Ints(i) + ", " + Ref(m));
}

Texmap *MaterialState::GetSubTexmap(int i)
{
    Log("GetSubTexmap", Ints(i));
    return SubMap(maps, i);
}

void MaterialState::SetShading(int s)
{
    shading = s;
    Log("SetShading", Ints(s));
}

void MaterialState::SetAmbient(Color c, TimeValue t)
{
    ambient = c;
    Log("SetAmbient", ColorText(c), t);
}

void MaterialState::SetDiffuse(Color c, TimeValue t)
{
    diffuse = c;
    Log("SetDiffuse", ColorText(c), t);
}

void MaterialState::SetFilter(Color c, TimeValue t)
{
    filter = c;
    Log("SetFilter", ColorText(c), t);
}

void MaterialState::SetSpecular(Color c, TimeValue t)
{
    specular = c;
    Log("SetSpecular", ColorText(c), t);
}

void MaterialState::SetShininess(float v, TimeValue t)
{
    shininess = v;
    Log("SetShininess", Float(v), t);
}

void MaterialState::SetShinStr(float v, TimeValue t)
{
    shinStrength = v;
    Log("SetShinStr", Float(v), t);
}

void MaterialState::SetOpacity(float v, TimeValue t)
{
    opacity = v;
    Log("SetOpacity", Float(v), t);
}

void MaterialState::SetOpacFalloff(float v, TimeValue t)
{
    falloff = v;
    Log("SetOpacFalloff", Float(v), t);
}

void MaterialState::SetFalloffOut(int onOff)
{
    falloffOut = onOff;
    Log("SetFalloffOut", Ints(onOff));
}

void MaterialState::SetSelfIllum(float v, TimeValue t)
{
    selfIllum = v;
    Log("SetSelfIllum", Float(v), t);
}

void MaterialState::SetWireSize(float v, TimeValue t)
{
    wireSize = v;
    Log("SetWireSize", Float(v), t);
}

void MaterialState::SetFaceMap(int onOff)
{
    faceMap = onOff;
    Log("SetFaceMap", Ints(onOff));
}

void MaterialState::SetSoften(int onOff)
{
    soften = onOff;
    Log("SetSoften", Ints(onOff));
}

void MaterialState::SetWire(int onOff)
{
    wire = onOff;
    Log("SetWire", Ints(onOff));
}

void MaterialState::SetTwoSided(int onOff)
{
    twoSided = onOff;
    Log("SetTwoSided", Ints(onOff));
}

void MaterialState::SetTransparencyType(int type)
{
    transparencyType = type;
    Log("SetTransparencyType", Ints(type));
}

void MaterialState::SetWireUnits(int onOff)
{
    wireUnits = onOff;
    Log("SetWireUnits", Ints(onOff));
}

void MaterialState::SetTexmapAmt(int channel, float amount, TimeValue t)
{
    maps[channel].amount = amount;
    Log("SetTexmapAmt", Ints(channel) + ", " + Float(amount), t);
}

void MaterialState::EnableMap(int channel, int onOff)
{
    maps[channel].enabled = onOff;
    Log("EnableMap", Ints(channel, onOff));
}

// --- What every texture has ----------------------------------------------

#define STANDIN_DEFINE_TEXMAP_COMMON(Class)                                    \
    void Class::SetName(CStr n)                                                \
    {                                                                          \
        name = n;                                                              \
        Log("SetName", Quoted(name.data()));                                   \
    }                                                                          \
    CStr &Class::GetName()                                                     \
    {                                                                          \
        Log("GetName", "");                                                    \
        return name;                                                           \
    }                                                                          \
    void Class::SetSubTexmap(int i, Texmap *m)                                 \
    {                                                                          \
        PutSubMap(subMaps, i, m);                                              \
        Log("SetSubTexmap", Ints(i) + ", " + Ref(m));                          \
    }                                                                          \
    Texmap *Class::GetSubTexmap(int i)                                         \
    {                                                                          \
        Log("GetSubTexmap", Ints(i));                                          \
        return SubMap(subMaps, i);                                             \
    }                                                                          \
    void Class::SetOutputLevel(TimeValue t, float v)                           \
    {                                                                          \
        outputAmount = v;                                                      \
        Log("SetOutputLevel", Float(v), t);                                    \
    }                                                                          \
    void Class::InitSlotType(int type)                                         \
    {                                                                          \
        generalSetting = type;                                                 \
        Log("InitSlotType", Ints(type));                                       \
    }

STANDIN_DEFINE_TEXMAP_COMMON(BitmapState)
STANDIN_DEFINE_TEXMAP_COMMON(SxpState)
STANDIN_DEFINE_TEXMAP_COMMON(MultiState)
STANDIN_DEFINE_TEXMAP_COMMON(CubicState)
STANDIN_DEFINE_TEXMAP_COMMON(MirrorState)

#undef STANDIN_DEFINE_TEXMAP_COMMON

// --- Bitmap texture, its coordinates and output --------------------------

BitmapState::BitmapState()
{
    rec.cls = "BitmapTex";
    uvgen.owner = this;
    texout.owner = this;
}

void BitmapState::SetMapName(const char *n)
{
    fileName = std::string(n ? n : "");
    Log("SetMapName", Quoted(n));
}

void BitmapState::SetAlphaSource(int source)
{
    alphaSource = source;
    Log("SetAlphaSource", Ints(source));
}

void BitmapState::SetAlphaHandling(int mode)
{
    alphaHandling = mode;
    Log("SetAlphaHandling", Ints(mode));
}

void BitmapState::SetFilterType(int type)
{
    filtering = type;
    Log("SetFilterType", Ints(type));
}

StdUVGen *BitmapState::GetUVGen()
{
    uvgenAsked = true;
    Log("GetUVGen", "");
    return &uvgen;
}

TextureOutput *BitmapState::GetTexout()
{
    texoutAsked = true;
    Log("GetTexout", "");
    return &texout;
}

namespace {
void OwnerLog(Recorded *owner, const char *op, const std::string &args, TimeValue t = -1)
{
    if (owner)
        owner->Log(op, args, t);
}
} // namespace

void UVGenState::SetUOffs(float v, TimeValue t)
{
    uOffset = v;
    OwnerLog(owner, "SetUOffs", Float(v), t);
}

void UVGenState::SetVOffs(float v, TimeValue t)
{
    vOffset = v;
    OwnerLog(owner, "SetVOffs", Float(v), t);
}

void UVGenState::SetUScl(float v, TimeValue t)
{
    uScale = v;
    OwnerLog(owner, "SetUScl", Float(v), t);
}

void UVGenState::SetVScl(float v, TimeValue t)
{
    vScale = v;
    OwnerLog(owner, "SetVScl", Float(v), t);
}

void UVGenState::SetAng(float radians, TimeValue t)
{
    angle = radians;
    OwnerLog(owner, "SetAng", Float(radians), t);
}

void UVGenState::SetBlur(float v, TimeValue t)
{
    blur = v;
    OwnerLog(owner, "SetBlur", Float(v), t);
}

void UVGenState::SetBlurOffs(float v, TimeValue t)
{
    blurOffset = v;
    OwnerLog(owner, "SetBlurOffs", Float(v), t);
}

void UVGenState::SetTextureTiling(int t)
{
    tiling = t;
    OwnerLog(owner, "SetTextureTiling", Ints(t));
}

void TexoutState::SetInvert(int onOff)
{
    invert = onOff;
    OwnerLog(owner, "SetInvert", Ints(onOff));
}

// --- Procedural (SXP) texture ----------------------------------------------

// The plug-in hands the address of the first data byte of an SXP block, just
// after the block's 32-bit byte count. The texture reads that count (an int32
// in the machine's byte order, in the 4 bytes right before the address) and
// copies that many bytes; a negative count copies nothing, and so does a null
// address. The copy is the texture's own: the block may be freed afterwards.
void SxpState::ReadSXPData(const char *n, void *sxpData)
{
    dataSet = true;
    dataName = n ? n : "";
    data.clear();
    std::int32_t count = 0;
    if (sxpData) {
        const unsigned char *bytes = static_cast<const unsigned char *>(sxpData);
        std::memcpy(&count, bytes - sizeof count, sizeof count);
        if (count > 0)
            data.assign(bytes, bytes + count);
    }
    Log("ReadSXPData", Quoted(n) + ", " + std::to_string(count));
}

// --- Mix, tint, composite and mask -------------------------------------------

void MultiState::SetNumSubTexmaps(int n)
{
    subMapCount = n;
    Log("SetNumSubTexmaps", Ints(n));
}

void MultiState::SetColor(int i, Color c, TimeValue t)
{
    colors[i] = c;
    Log("SetColor", Ints(i) + ", " + ColorText(c), t);
}

// --- Reflection maps -----------------------------------------------------------

void CubicState::SetSize(int n, TimeValue t)
{
    size = n;
    Log("SetSize", Ints(n), t);
}

void CubicState::SetDoNth(int onOff)
{
    rerender = onOff;
    Log("SetDoNth", Ints(onOff));
}

void CubicState::SetNth(int n)
{
    nthFrame = n;
    Log("SetNth", Ints(n));
}

void MirrorState::SetDoNth(int onOff)
{
    rerender = onOff;
    Log("SetDoNth", Ints(onOff));
}

void MirrorState::SetNth(int n)
{
    nthFrame = n;
    Log("SetNth", Ints(n));
}

// --- Scene objects ---------------------------------------------------------------

void SphereState::SetParams(float r, int segs, BOOL smoothOn, BOOL genUV, float hemi,
                            BOOL squashOn, BOOL recenterOn)
{
    paramsSet = true;
    radius = r;
    segments = segs;
    smooth = smoothOn;
    mapCoords = genUV;
    hemisphere = hemi;
    squash = squashOn;
    recenter = recenterOn;
    Log("SetParams", Float(r) + ", " + Ints(segs) + ", " + Ints(smoothOn, genUV) + ", " +
                         Float(hemi) + ", " + Ints(squashOn, recenterOn));
}

void NodeState::Reference(Object *obj)
{
    object = obj;
    Log("Reference", Ref(obj));
}

void NodeState::SetTransform(TimeValue t, Matrix3 tm)
{
    transform = tm;
    Log("SetTransform", MatrixText(tm), t);
}

void NodeState::SetName(const char *n)
{
    name = n ? n : "";
    Log("SetName", Quoted(n));
}

INode *NodeState::GetINode()
{
    Log("GetINode", "");
    return this;
}

void NodeState::SetMtl(Mtl *m)
{
    material = m;
    Log("SetMtl", Ref(m));
}

} // namespace standin
