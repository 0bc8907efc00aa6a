// The host objects the plug-in works on. Every operation changes the
// object's state and is appended to its call log; the coordinate generator
// and output settings of a bitmap log on the bitmap itself.
#include <cstdint>
#include <cstring>

#include "standin/model.h"
#include "standin/noinline.h"
#include "text.h"

namespace standin {

namespace {

std::string Ints(int a, int b) { return std::to_string(a) + ", " + std::to_string(b); }

// Writes four rows of three numbers as nested brackets, "[[a, b, c], [d, e, f], ...]", with the
// same float text as the rest of the log.
std::string MatrixText(const Matrix3 &tm)
{
    std::string out = "[";
    for (int r = 0; r < 4; ++r) {
        out += r ? ", [" : "[";
        for (int c = 0; c < 3; ++c) {
            if (c)
                out += ", ";
            out += FormatFloat(tm.m[r][c]);
        }
        out += ']';
    }
    out += ']';
    return out;
}

// Looks up with find, because maps[i] would add a channel merely by asking. Null comes back both
// for a channel that is absent and for one whose texture is null.
template <class Map>
Texmap *SubMap(const Map &maps, int i)
{
    const auto it = maps.find(i);
    return it == maps.end() ? nullptr : it->second.texture;
}

// Adds the channel if it is absent. textureSet is kept apart from the pointer, so a texture set to
// null can be told from one that was never set.
template <class Map>
void PutSubMap(Map &maps, int i, Texmap *m)
{
    Channel &ch = maps[i];
    ch.textureSet = true;
    ch.texture = m;
}

} // namespace

Recorded::~Recorded() = default;

namespace {

// The calls the plug-in makes all the time.
void LogNone(Recorded &r, Op op) { r.rec.calls.None(op); }
// The default of -1 means a call without a time, which is also what the log gives back for it.
void LogInt(Recorded &r, Op op, int a, TimeValue t = -1) { r.rec.calls.Int(op, a, t); }
void LogInts(Recorded &r, Op op, int a, int b) { r.rec.calls.Ints(op, a, b); }
void LogFloat(Recorded &r, Op op, float v, TimeValue t) { r.rec.calls.Float(op, v, t); }
void LogColor(Recorded &r, Op op, const Color &c, TimeValue t) { r.rec.calls.Color(op, c, t); }
void LogString(Recorded &r, Op op, const char *s) { r.rec.calls.String(op, s); }
void LogIntFloat(Recorded &r, Op op, int i, float v, TimeValue t)
{
    r.rec.calls.IntFloat(op, i, v, t);
}
void LogIntColor(Recorded &r, Op op, int i, const Color &c, TimeValue t)
{
    r.rec.calls.IntColor(op, i, c, t);
}
// Whether the pointer was null goes along as an argument of its own, so the log need not infer it
// from what RecordOf returns.
void LogIntRef(Recorded &r, Op op, int i, MtlBase *m)
{
    r.rec.calls.IntRef(op, i, RecordOf(m), m == nullptr);
}
void LogRef(Recorded &r, Op op, MtlBase *m)
{
    r.rec.calls.Ref(op, RecordOf(m), m == nullptr);
}
// NodeState::Reference comes here, since what it refers to is an Object; materials and textures
// take the overload above.
void LogRef(Recorded &r, Op op, Object *o)
{
    r.rec.calls.Ref(op, RecordOf(o), o == nullptr);
}

} // namespace

// --- Standard material ---------------------------------------------------

void MaterialState::SetName(CStr n)
{
    name = std::move(n);
    nameSet = true;
    // Logged from name, not n: the move has left n empty.
    LogString(*this, Op::SetName, name.data());
}

// Hands out the name itself, not a copy. A caller that writes through the reference changes the
// name with no call logged and nameSet left as it was.
CStr &MaterialState::GetName()
{
    LogNone(*this, Op::GetName);
    return name;
}

// Stores the pointer, not a copy of the texture. A null m is kept and logged like any other value.
void MaterialState::SetSubTexmap(int i, Texmap *m)
{
    PutSubMap(maps, i, m);
    LogIntRef(*this, Op::SetSubTexmap, i, m);
}

// Asking is logged as well, even when the channel has no texture and null is returned.
Texmap *MaterialState::GetSubTexmap(int i)
{
    LogInt(*this, Op::GetSubTexmap, i);
    return SubMap(maps, i);
}

void MaterialState::SetShading(int s)
{
    shading = s;
    LogInt(*this, Op::SetShading, s);
}

// The state keeps no time: a second call for another time overwrites the colour, and only the log
// still shows both. The other timed setters in this file work the same way.
void MaterialState::SetAmbient(Color c, TimeValue t)
{
    ambient = c;
    LogColor(*this, Op::SetAmbient, c, t);
}

void MaterialState::SetDiffuse(Color c, TimeValue t)
{
    diffuse = c;
    LogColor(*this, Op::SetDiffuse, c, t);
}

void MaterialState::SetFilter(Color c, TimeValue t)
{
    filter = c;
    LogColor(*this, Op::SetFilter, c, t);
}

void MaterialState::SetSpecular(Color c, TimeValue t)
{
    specular = c;
    LogColor(*this, Op::SetSpecular, c, t);
}

void MaterialState::SetShininess(float v, TimeValue t)
{
    shininess = v;
    LogFloat(*this, Op::SetShininess, v, t);
}

void MaterialState::SetShinStr(float v, TimeValue t)
{
    shinStrength = v;
    LogFloat(*this, Op::SetShinStr, v, t);
}

void MaterialState::SetOpacity(float v, TimeValue t)
{
    opacity = v;
    LogFloat(*this, Op::SetOpacity, v, t);
}

void MaterialState::SetOpacFalloff(float v, TimeValue t)
{
    falloff = v;
    LogFloat(*this, Op::SetOpacFalloff, v, t);
}

// Independent of falloff, which SetOpacFalloff sets; neither call touches the other's field.
void MaterialState::SetFalloffOut(int onOff)
{
    falloffOut = onOff;
    LogInt(*this, Op::SetFalloffOut, onOff);
}

void MaterialState::SetSelfIllum(float v, TimeValue t)
{
    selfIllum = v;
    LogFloat(*this, Op::SetSelfIllum, v, t);
}

void MaterialState::SetWireSize(float v, TimeValue t)
{
    wireSize = v;
    LogFloat(*this, Op::SetWireSize, v, t);
}

void MaterialState::SetFaceMap(int onOff)
{
    faceMap = onOff;
    LogInt(*this, Op::SetFaceMap, onOff);
}

void MaterialState::SetSoften(int onOff)
{
    soften = onOff;
    LogInt(*this, Op::SetSoften, onOff);
}

void MaterialState::SetWire(int onOff)
{
    wire = onOff;
    LogInt(*this, Op::SetWire, onOff);
}

void MaterialState::SetTwoSided(int onOff)
{
    twoSided = onOff;
    LogInt(*this, Op::SetTwoSided, onOff);
}

void MaterialState::SetTransparencyType(int type)
{
    transparencyType = type;
    LogInt(*this, Op::SetTransparencyType, type);
}

void MaterialState::SetWireUnits(int onOff)
{
    wireUnits = onOff;
    LogInt(*this, Op::SetWireUnits, onOff);
}

namespace {

// The channel setters below find their channel at the map's end (IndexMap::
// AtEnd), as most calls do, with no call; any other channel is set by these,
// out of line and in the setter's place, so that the common path keeps
// nothing across a call and saves no registers.
STANDIN_NOINLINE void SetTexmapAmtSearching(MaterialState &m, int channel, float amount, TimeValue t)
{
    // Adds the channel if the map lacks it, leaving textureSet alone, so an amount may arrive
    // before any texture.
    m.maps[channel].amount = amount;
    LogIntFloat(m, Op::SetTexmapAmt, channel, amount, t);
}

// Must leave the same state and the same log entry as the direct path in EnableMap, since the
// channel's place in the map alone decides which of them runs.
STANDIN_NOINLINE void EnableMapSearching(MaterialState &m, int channel, int onOff)
{
    m.maps[channel].enabled = onOff;
    LogInts(m, Op::EnableMap, channel, onOff);
}

} // namespace

void MaterialState::SetTexmapAmt(int channel, float amount, TimeValue t)
{
    Channel *ch = maps.AtEnd(channel);
    // The searching version both sets and logs, so the setter must return here; going on would use
    // a null channel and log the call a second time.
    if (!ch)
        return SetTexmapAmtSearching(*this, channel, amount, t);
    ch->amount = amount;
    LogIntFloat(*this, Op::SetTexmapAmt, channel, amount, t);
}

void MaterialState::EnableMap(int channel, int onOff)
{
    Channel *ch = maps.AtEnd(channel);
    // As in SetTexmapAmt, the call made here does the whole job, logging included.
    if (!ch)
        return EnableMapSearching(*this, channel, onOff);
    ch->enabled = onOff;
    LogInts(*this, Op::EnableMap, channel, onOff);
}

// --- What every texture has ----------------------------------------------

#define STANDIN_DEFINE_TEXMAP_COMMON(Class)                                    \
    void Class::SetName(CStr n)                                                \
    {                                                                          \
        name = std::move(n);                                                   \
        LogString(*this, Op::SetName, name.data());                              \
    }                                                                          \
    CStr &Class::GetName()                                                     \
    {                                                                          \
        LogNone(*this, Op::GetName);                                             \
        return name;                                                           \
    }                                                                          \
    void Class::SetSubTexmap(int i, Texmap *m)                                 \
    {                                                                          \
        PutSubMap(subMaps, i, m);                                              \
        LogIntRef(*this, Op::SetSubTexmap, i, m);                                \
    }                                                                          \
    Texmap *Class::GetSubTexmap(int i)                                         \
    {                                                                          \
        LogInt(*this, Op::GetSubTexmap, i);                                      \
        return SubMap(subMaps, i);                                             \
    }                                                                          \
    void Class::SetOutputLevel(TimeValue t, float v)                           \
    {                                                                          \
        outputAmount = v;                                                      \
        LogFloat(*this, Op::SetOutputLevel, v, t);                               \
    }                                                                          \
    void Class::InitSlotType(int type)                                         \
    {                                                                          \
        generalSetting = type;                                                 \
        LogInt(*this, Op::InitSlotType, type);                                   \
    }

// Each class named here must have members called name, subMaps, outputAmount and generalSetting,
// as the macro writes them out directly. Unlike the material's SetName, the one made here sets no
// nameSet flag. SetOutputLevel takes its time first, while LogFloat takes it last.
STANDIN_DEFINE_TEXMAP_COMMON(BitmapState)
STANDIN_DEFINE_TEXMAP_COMMON(SxpState)
STANDIN_DEFINE_TEXMAP_COMMON(MultiState)
STANDIN_DEFINE_TEXMAP_COMMON(CubicState)
STANDIN_DEFINE_TEXMAP_COMMON(MirrorState)

#undef STANDIN_DEFINE_TEXMAP_COMMON

// --- Bitmap texture, its coordinates and output --------------------------

void BitmapState::SetMapName(const char *n)
{
    // Null must not reach strlen. The file name becomes present but empty, while the log still
    // shows null, so the two calls SetMapName(null) and SetMapName("") differ only in the log.
    if (!n) {
        fileName.emplace();
        LogString(*this, Op::SetMapName, n);
        return;
    }
    // Measured once and used for both the stored name and the log; LogString would measure it
    // again.
    const std::size_t length = std::strlen(n);
    fileName.emplace(n, length);
    rec.calls.String(Op::SetMapName, n, length);
}

void BitmapState::SetAlphaSource(int source)
{
    alphaSource = source;
    LogInt(*this, Op::SetAlphaSource, source);
}

void BitmapState::SetAlphaHandling(int mode)
{
    alphaHandling = mode;
    LogInt(*this, Op::SetAlphaHandling, mode);
}

void BitmapState::SetFilterType(int type)
{
    filtering = type;
    LogInt(*this, Op::SetFilterType, type);
}

// Returns the address of a member: it lasts as long as the bitmap and is not the caller's to
// delete. uvgenAsked records that it was requested, even if no setting follows.
StdUVGen *BitmapState::GetUVGen()
{
    uvgenAsked = true;
    LogNone(*this, Op::GetUVGen);
    return &uvgen;
}

// The same arrangement as GetUVGen: a member's address, with the request noted in texoutAsked.
TextureOutput *BitmapState::GetTexout()
{
    texoutAsked = true;
    LogNone(*this, Op::GetTexout);
    return &texout;
}

namespace {
// A coordinate setting: applied, then logged on the bitmap that owns the
// generator.
void SetOwned(Recorded *owner, std::optional<float> &field, float v, Op op, TimeValue t)
{
    field = v;
    // A generator with no owner still keeps the value but has no log to write to.
    if (owner)
        LogFloat(*owner, op, v, t);
}
} // namespace

void UVGenState::SetUOffs(float v, TimeValue t) { SetOwned(owner, uOffset, v, Op::SetUOffs, t); }

void UVGenState::SetVOffs(float v, TimeValue t) { SetOwned(owner, vOffset, v, Op::SetVOffs, t); }

void UVGenState::SetUScl(float v, TimeValue t) { SetOwned(owner, uScale, v, Op::SetUScl, t); }

void UVGenState::SetVScl(float v, TimeValue t) { SetOwned(owner, vScale, v, Op::SetVScl, t); }

// The angle is stored and logged in the unit it came in, with no conversion.
void UVGenState::SetAng(float radians, TimeValue t) { SetOwned(owner, angle, radians, Op::SetAng, t); }

void UVGenState::SetBlur(float v, TimeValue t) { SetOwned(owner, blur, v, Op::SetBlur, t); }

void UVGenState::SetBlurOffs(float v, TimeValue t) { SetOwned(owner, blurOffset, v, Op::SetBlurOffs, t); }

// Does not go through SetOwned, which takes a float field and a time; this value is an int and has
// no time.
void UVGenState::SetTextureTiling(int t)
{
    tiling = t;
    if (owner)
        LogInt(*owner, Op::SetTextureTiling, t);
}

void TexoutState::SetInvert(int onOff)
{
    invert = onOff;
    // The same rule as for the coordinates: the state changes in any case, and the log entry needs
    // an owner.
    if (owner)
        LogInt(*owner, Op::SetInvert, onOff);
}

// --- Procedural (SXP) texture ----------------------------------------------

// The plug-in hands the address of the first data byte of an SXP block, just
// after the block's 32-bit byte count. The texture reads that count (an int32
// in the machine's byte order, in the 4 bytes right before the address) and
// copies that many bytes; a negative count copies nothing, and so does a null
// address. The copy is the texture's own: the block may be freed afterwards.
void SxpState::ReadSXPData(const char *n, void *sxpData)
{
    // Set before anything is checked, so it shows that the call was made even when no bytes are
    // copied.
    dataSet = true;
    dataName = n; // null: the empty text
    // Emptied first, so that a later call with a null address or a count of zero or less leaves no
    // bytes from an earlier one.
    data.clear();
    std::int32_t count = 0;
    if (sxpData) {
        const unsigned char *bytes = static_cast<const unsigned char *>(sxpData);
        // Copied with memcpy because the address need not be aligned for an int32.
        std::memcpy(&count, bytes - sizeof count, sizeof count);
        if (count > 0)
            data.assign(bytes, bytes + count);
    }
    // The count is logged as it was read: a count of -1 shows as -1 although data stays empty, and
    // a null address shows as 0. The name goes in as passed, so null is logged as null while
    // dataName is empty.
    rec.calls.StringInt(Op::ReadSXPData, n, count);
}

// --- Mix, tint, composite and mask -------------------------------------------

void MultiState::SetNumSubTexmaps(int n)
{
    // Only the number is noted; subMaps neither grows nor shrinks to match it.
    subMapCount = n;
    LogInt(*this, Op::SetNumSubTexmaps, n);
}

void MultiState::SetColor(int i, Color c, TimeValue t)
{
    colors[i] = c;
    LogIntColor(*this, Op::SetColor, i, c, t);
}

// --- Reflection maps -----------------------------------------------------------

void CubicState::SetSize(int n, TimeValue t)
{
    size = n;
    // The size is logged with its time, whereas SetDoNth and SetNth have none and leave LogInt its
    // default of -1.
    LogInt(*this, Op::SetSize, n, t);
}

void CubicState::SetDoNth(int onOff)
{
    rerender = onOff;
    LogInt(*this, Op::SetDoNth, onOff);
}

// Leaves rerender as it is: a frame step alone does not switch on what SetDoNth controls.
void CubicState::SetNth(int n)
{
    nthFrame = n;
    LogInt(*this, Op::SetNth, n);
}

void MirrorState::SetDoNth(int onOff)
{
    rerender = onOff;
    LogInt(*this, Op::SetDoNth, onOff);
}

void MirrorState::SetNth(int n)
{
    nthFrame = n;
    LogInt(*this, Op::SetNth, n);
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
    // Seven mixed arguments fit none of the log's fixed forms, so their text is made now rather
    // than when the log is read. It must keep the order of the parameters: segments of 32 with
    // smooth 1 and mapping 0 come out as "32, 1, 0" between the radius and the hemisphere.
    rec.calls.Text(Op::SetParams, FormatFloat(r) + ", " + std::to_string(segs) + ", " + Ints(smoothOn, genUV) + ", " +
                         FormatFloat(hemi) + ", " + Ints(squashOn, recenterOn));
}

void NodeState::Reference(Object *obj)
{
    // Keeps the pointer only, so later changes to the object are seen through the node, and the
    // object must outlive its use here.
    object = obj;
    LogRef(*this, Op::Reference, obj);
}

void NodeState::SetTransform(TimeValue t, Matrix3 tm)
{
    transform = tm;
    // Twelve floats have no form of their own, so the matrix is written out at once and logged as
    // text, together with its time.
    rec.calls.Text(Op::SetTransform, MatrixText(tm), t);
}

void NodeState::SetName(const char *n)
{
    // Null is stored as an empty name, but the log below gets n itself and so still shows null.
    name = n ? n : "";
    LogString(*this, Op::SetName, n);
}

// The node is its own INode, so the pointer lasts only as long as this object.
INode *NodeState::GetINode()
{
    LogNone(*this, Op::GetINode);
    return this;
}

void NodeState::SetMtl(Mtl *m)
{
    // A null material is accepted: it replaces the one held before and is logged as null.
    material = m;
    LogRef(*this, Op::SetMtl, m);
}

} // namespace standin
