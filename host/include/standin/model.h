// The stand-in host's own model: the objects it holds, their recorded calls,
// and the session that owns them. This is what the command-line host and the
// tests look at; plug-ins see only the SDK-shaped headers one level up.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "../max.h"
#include "call_log.h"
#include "noinline.h"

namespace standin {

// Every object the host owns carries an id (its index in creation order
// among objects of its family), a class name and its call log.
struct Record {
    int id = -1;
    std::string_view cls; // a name that lives as long as the program
    CallLog calls;
};

class HOSTAPI Recorded : public InBlocks {
public:
    virtual ~Recorded();
    Record rec;
};

inline void CallLog::Ref(Op op, const Recorded *object, bool isNull)
{
    const std::int32_t id = isNull ? kNullRef : object ? object->rec.id : kForeignRef;
    Put<Form::Ref>(op, -1, static_cast<std::uint32_t>(id));
}

inline void CallLog::IntRef(Op op, int a, const Recorded *object, bool isNull)
{
    const std::int32_t id = isNull ? kNullRef : object ? object->rec.id : kForeignRef;
    Put<Form::IntRef>(op, -1, Bits(a), static_cast<std::uint32_t>(id));
}

// The ids by which the host's materials, textures and objects answer
// GetInterface with their parts: every one with its Recorded part, every
// texture with its TextureCommon part, and each with its own class, by
// that class's kInterface.
constexpr ULONG kRecordedInterface = 0x56524543;
constexpr ULONG kTextureCommonInterface = 0x56545843;

struct TextureCommon;

template <class T>
void *StatePart(T *self, ULONG id)
{
    if (id == kRecordedInterface)
        return static_cast<Recorded *>(self);
    if (id == T::kInterface)
        return self;
    if constexpr (std::is_base_of_v<TextureCommon, T>) {
        if (id == kTextureCommonInterface)
            return static_cast<TextureCommon *>(self);
    }
    return nullptr;
}

#define STANDIN_STATE_INTERFACE(Class, classId)                                                    \
    static constexpr ULONG kInterface = classId;                                                   \
    void *GetInterface(ULONG id) override { return StatePart<Class>(this, id); }

// The parts of a host object, found without a dynamic_cast; null for null
// and for objects the stand-in did not make (or, for AsState, made of
// another class).
inline Recorded *RecordOf(Animatable *a)
{
    return a ? static_cast<Recorded *>(a->GetInterface(kRecordedInterface)) : nullptr;
}
inline const Recorded *RecordOf(const Animatable *a) { return RecordOf(const_cast<Animatable *>(a)); }
inline const TextureCommon *CommonOf(const Animatable *a)
{
    return a ? static_cast<const TextureCommon *>(const_cast<Animatable *>(a)->GetInterface(kTextureCommonInterface))
             : nullptr;
}
template <class T>
const T *AsState(const Animatable *a)
{
    return a ? static_cast<const T *>(const_cast<Animatable *>(a)->GetInterface(T::kInterface)) : nullptr;
}

// The first N words of an object's call log, held in the object itself
// (CallLog::StartIn): every object an import makes is one block, not two.
// N is room for what an import logs on an object of the class.
template <std::uint32_t N>
struct FirstCallWords {
    static constexpr std::uint32_t kFirstCallWords = N;
    std::uint32_t firstCallWords[N];
};

// One texture channel of a material, or one sub-map slot of a texture.
struct Channel {
    bool textureSet = false;
    Texmap *texture = nullptr;
    std::optional<float> amount;
    std::optional<int> enabled;
};

// The room a map keeps inside itself for its first items: none, or N.
template <typename Item, std::size_t N>
struct InlineItems {
    Item *Room() { return reinterpret_cast<Item *>(room_); }
    alignas(Item) unsigned char room_[N * sizeof(Item)];
};
template <typename Item>
struct InlineItems<Item, 0> {
    Item *Room() { return nullptr; }
};

// One value of an IndexMap and its index.
template <typename V>
struct IndexedValue {
    int first;
    V second;
};

// Values by index, in index order: the few channels or colours of one
// object, held side by side and found by a search of them. The first
// `Inline` live inside the map (a material's channels: no block of their
// own), or in room its owner lends it (StartIn); more, or any without
// that room, in a block that doubles as it fills. The values are plain
// data, moved as bytes.
template <typename V, std::size_t Inline = 0>
class IndexMap : private InlineItems<IndexedValue<V>, Inline> {
public:
    using value_type = IndexedValue<V>;
    using iterator = value_type *;
    using const_iterator = const value_type *;
    static_assert(std::is_trivially_copyable_v<value_type>, "values moved as bytes");

    IndexMap() : items_(this->Room()), capacity_(Inline), inBlock_(0) {}
    IndexMap(const IndexMap &) = delete;
    IndexMap &operator=(const IndexMap &) = delete;
    ~IndexMap()
    {
        if (inBlock_)
            GiveBlock(items_, capacity_ * sizeof(value_type));
    }

    // Has an empty map that holds no block keep its first `capacity` values
    // in `room`, which the caller keeps for as long as the map lives: an
    // object whose values are known to be few saves a block for them.
    void StartIn(value_type *room, std::uint32_t capacity)
    {
        if (size_ != 0 || inBlock_)
            return;
        items_ = room;
        capacity_ = capacity;
    }

    iterator begin() { return items_; }
    iterator end() { return items_ + size_; }
    const_iterator begin() const { return items_; }
    const_iterator end() const { return items_ + size_; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    const_iterator find(int i) const
    {
        const const_iterator it = LowerBound(i);
        return it != end() && it->first == i ? it : end();
    }
    std::size_t count(int i) const { return find(i) == end() ? 0 : 1; }
    const V &at(int i) const
    {
        const const_iterator it = find(i);
        if (it == end())
            throw std::out_of_range("IndexMap::at");
        return it->second;
    }
    // The value of index i, made (value-initialised) when missing.
    V &operator[](int i)
    {
        if (V *v = AtEnd(i))
            return *v;
        const iterator it = const_cast<iterator>(LowerBound(i));
        if (it != end() && it->first == i)
            return it->second;
        return Insert(static_cast<std::uint32_t>(it - items_), i);
    }
    // The value of index i when it is the last one, or made after the last
    // one when the map has room for it; null otherwise, where operator[]
    // searches or grows the map. The last value first: indices come in
    // order, most often the same one a few times in a row, so that most
    // calls find their value there or append theirs after it, with no
    // search and no call.
    V *AtEnd(int i)
    {
        if (size_ != 0 && items_[size_ - 1].first >= i)
            return items_[size_ - 1].first == i ? &items_[size_ - 1].second : nullptr;
        if (size_ == capacity_)
            return nullptr;
        value_type *p = items_ + size_;
        ::new (static_cast<void *>(p)) value_type{i, V{}};
        ++size_;
        return &p->second;
    }

private:
    // Items of the first block, once one is needed: a mask's map and mask,
    // a composite's two layers, a mix's colours.
    static constexpr std::uint32_t kFirstBlock = 2;

    const_iterator LowerBound(int i) const
    {
        const_iterator it = items_;
        while (it != end() && it->first < i)
            ++it;
        return it;
    }
    // A new value of index i at position `at`, the items from there on
    // moved up by one.
    STANDIN_NOINLINE V &Insert(std::uint32_t at, int i)
    {
        if (size_ == capacity_)
            Grow();
        value_type *p = items_ + at;
        if (at < size_) // else an append, as most are: indices come in order
            std::memmove(p + 1, p, (size_ - at) * sizeof(value_type));
        ::new (static_cast<void *>(p)) value_type{i, V{}};
        ++size_;
        return p->second;
    }
    void Grow()
    {
        const std::uint32_t capacity = capacity_ ? 2 * capacity_ : kFirstBlock;
        auto *grown = static_cast<value_type *>(TakeBlock(capacity * sizeof(value_type)));
        if (size_)
            std::memcpy(grown, items_, size_ * sizeof(value_type));
        if (inBlock_)
            GiveBlock(items_, capacity_ * sizeof(value_type));
        items_ = grown;
        capacity_ = capacity;
        inBlock_ = true;
    }

    value_type *items_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ : 31;
    std::uint32_t inBlock_ : 1; // items_ a block of the map's own
};

// A material's channels, the first four inside the material (an import
// sets at most four: the textures, bump, reflection); a texture's sub-maps
// and colours, in a block once there are any (most textures have none).
using MaterialChannels = IndexMap<Channel, 4>;
using ChannelMap = IndexMap<Channel>;
using ColorMap = IndexMap<Color>;

// Its first call words: room for what an import logs on a material (about
// 70 words, 90 with masks and reflections).
class HOSTAPI MaterialState final : public StdMat2, public Recorded, public FirstCallWords<96> {
public:
    STANDIN_STATE_INTERFACE(MaterialState, 0x56530001)
    CStr name;
    bool nameSet = false;
    std::optional<int> shading, falloffOut, faceMap, soften, wire, twoSided,
        transparencyType, wireUnits;
    std::optional<Color> ambient, diffuse, filter, specular;
    std::optional<float> shininess, shinStrength, opacity, falloff, selfIllum, wireSize;
    MaterialChannels maps;

    void SetName(CStr n) override;
    CStr &GetName() override;
    void SetSubTexmap(int i, Texmap *m) override;
    Texmap *GetSubTexmap(int i) override;
    void SetShading(int s) override;
    void SetAmbient(Color c, TimeValue t) override;
    void SetDiffuse(Color c, TimeValue t) override;
    void SetFilter(Color c, TimeValue t) override;
    void SetSpecular(Color c, TimeValue t) override;
    void SetShininess(float v, TimeValue t) override;
    void SetShinStr(float v, TimeValue t) override;
    void SetOpacity(float v, TimeValue t) override;
    void SetOpacFalloff(float v, TimeValue t) override;
    void SetFalloffOut(int onOff) override;
    void SetSelfIllum(float v, TimeValue t) override;
    void SetWireSize(float v, TimeValue t) override;
    void SetFaceMap(int onOff) override;
    void SetSoften(int onOff) override;
    void SetWire(int onOff) override;
    void SetTwoSided(int onOff) override;
    void SetTransparencyType(int type) override;
    void SetWireUnits(int onOff) override;
    void SetTexmapAmt(int channel, float amount, TimeValue t) override;
    void EnableMap(int channel, int onOff) override;
};

// What every texture of the stand-in keeps: name, sub-maps, colours, output
// amount and the general setting.
struct TextureCommon {
    CStr name;
    ChannelMap subMaps;
    ColorMap colors;
    std::optional<int> subMapCount;
    std::optional<float> outputAmount;
    std::optional<int> generalSetting;
};

// The first call words of the textures other than the bitmap: room for
// what an import logs on any of them (at most 18 words, a tint's).
using OtherTextureCallWords = FirstCallWords<20>;

// The texture classes as the host names them in its state: "BitmapTex",
// "Tex3D", "Mix", "Tint", "Mask", "Composite", "StdCubic", "StdMirror".
#define STANDIN_TEXMAP_COMMON(Class, classId)                \
    STANDIN_STATE_INTERFACE(Class, classId)                  \
    void SetName(CStr n) override;                           \
    CStr &GetName() override;                                \
    void SetSubTexmap(int i, Texmap *m) override;            \
    Texmap *GetSubTexmap(int i) override;                    \
    void SetOutputLevel(TimeValue t, float v) override;      \
    void InitSlotType(int type) override;

class HOSTAPI UVGenState final : public StdUVGen {
public:
    Recorded *owner = nullptr;
    std::optional<float> uOffset, vOffset, uScale, vScale, angle, blur, blurOffset;
    std::optional<int> tiling;
    void SetUOffs(float v, TimeValue t) override;
    void SetVOffs(float v, TimeValue t) override;
    void SetUScl(float v, TimeValue t) override;
    void SetVScl(float v, TimeValue t) override;
    void SetAng(float radians, TimeValue t) override;
    void SetBlur(float v, TimeValue t) override;
    void SetBlurOffs(float v, TimeValue t) override;
    void SetTextureTiling(int tiling) override;
};

class HOSTAPI TexoutState final : public TextureOutput {
public:
    Recorded *owner = nullptr;
    std::optional<int> invert;
    void SetInvert(int onOff) override;
};

// Its first call words: room for what an import logs on a bitmap (about 30
// words).
class HOSTAPI BitmapState final : public BitmapTex,
                                  public Recorded,
                                  public TextureCommon,
                                  public FirstCallWords<32> {
public:
    // Inline, so that a factory's own settings of the record (id, class,
    // first call words) are made once over what this leaves.
    BitmapState()
    {
        rec.cls = "BitmapTex";
        uvgen.owner = this;
        texout.owner = this;
    }
    std::optional<std::string> fileName;
    std::optional<int> alphaSource, alphaHandling, filtering;
    UVGenState uvgen;
    bool uvgenAsked = false;
    TexoutState texout;
    bool texoutAsked = false;
    STANDIN_TEXMAP_COMMON(BitmapState, 0x56530003)
    void SetMapName(const char *name) override;
    void SetAlphaSource(int source) override;
    void SetAlphaHandling(int mode) override;
    void SetFilterType(int type) override;
    StdUVGen *GetUVGen() override;
    TextureOutput *GetTexout() override;
};

// A copy of SXP data, in the host's blocks (most are a few hundred bytes).
using SxpBytes = std::vector<unsigned char, BlockAllocator<unsigned char>>;

// A procedural texture: made for a file name, keeps a copy of the SXP data
// it was handed (the host reads the data's length from the 32-bit count
// stored just before the data).
class HOSTAPI SxpState final : public Tex3D,
                               public Recorded,
                               public TextureCommon,
                               public OtherTextureCallWords {
public:
    CStr madeFor;
    bool dataSet = false;
    CStr dataName;
    SxpBytes data;
    STANDIN_TEXMAP_COMMON(SxpState, 0x56530004)
    void ReadSXPData(const char *name, void *sxpData) override;
};

// Mix, tint and composite textures; the mask texture made by CreateInstance
// is one too (class "Mask"). Its first two sub-maps (a mask's map and
// mask, a composite's layers) are kept in the texture itself.
class HOSTAPI MultiState final : public MultiTex,
                                 public Recorded,
                                 public TextureCommon,
                                 public OtherTextureCallWords {
public:
    MultiState() { subMaps.StartIn(subMapRoom.Room(), kSubMapRoom); }
    STANDIN_TEXMAP_COMMON(MultiState, 0x56530005)
    void SetNumSubTexmaps(int n) override;
    void SetColor(int i, Color c, TimeValue t) override;

private:
    static constexpr std::uint32_t kSubMapRoom = 2;
    InlineItems<ChannelMap::value_type, kSubMapRoom> subMapRoom;
};

class HOSTAPI CubicState final : public StdCubic,
                                 public Recorded,
                                 public TextureCommon,
                                 public OtherTextureCallWords {
public:
    std::optional<int> size, rerender, nthFrame;
    STANDIN_TEXMAP_COMMON(CubicState, 0x56530006)
    void SetSize(int n, TimeValue t) override;
    void SetDoNth(int onOff) override;
    void SetNth(int n) override;
};

class HOSTAPI MirrorState final : public StdMirror,
                                  public Recorded,
                                  public TextureCommon,
                                  public OtherTextureCallWords {
public:
    std::optional<int> rerender, nthFrame;
    STANDIN_TEXMAP_COMMON(MirrorState, 0x56530007)
    void SetDoNth(int onOff) override;
    void SetNth(int n) override;
};

class HOSTAPI SphereState final : public GenSphere, public Recorded {
public:
    STANDIN_STATE_INTERFACE(SphereState, 0x56530002)
    bool paramsSet = false;
    float radius = 0;
    int segments = 0;
    int smooth = 0, mapCoords = 0;
    float hemisphere = 0;
    int squash = 0, recenter = 0;
    void SetParams(float radius, int segments, BOOL smooth, BOOL genUV, float hemisphere,
                   BOOL squash, BOOL recenter) override;
};

class HOSTAPI NodeState final : public ImpNode, public INode, public Recorded {
public:
    std::string name;
    Object *object = nullptr;
    Matrix3 transform;
    Mtl *material = nullptr;
    bool inScene = false;
    void Reference(Object *obj) override;
    void SetTransform(TimeValue t, Matrix3 tm) override;
    void SetName(const char *name) override;
    INode *GetINode() override;
    void SetMtl(Mtl *m) override;
};

// How a session's host behaves.
struct HostConfig {
    bool sxpTextures = true; // false: GetSXPReaderClass answers null
    int nodeLimit = -1;      // import nodes the host gives before it gives none; -1 no limit
    int sphereLimit = -1;    // spheres CreateInstance makes before it answers null; -1 no limit
    bool gammaOn = false;    // gamma correction switch
    float gamma = 2.2f;      // display gamma for the correction table
};

// Fills a correction table for gamma g: entry v is
// round(65535 * (v / 255) ^ (1 / g)), so its upper byte is the corrected
// 8-bit value.
HOSTAPI void FillGammaTable(unsigned short table[256], float g);

// One host session: every object the plug-in made, the scene, the current
// material library, the main window and the gamma manager's state.
class HOSTAPI Session {
public:
    HostConfig config;
    std::vector<std::unique_ptr<MaterialState>> materials;
    std::vector<std::unique_ptr<Recorded>> textures; // every texture, in creation order
    std::vector<std::unique_ptr<SphereState>> objects;
    std::vector<std::unique_ptr<NodeState>> nodes;  // every node made, in creation order
    std::vector<NodeState *> scene;                 // nodes added to the scene, in order
    std::vector<MtlBase *> library;                 // the current material library
    CallLog calls;                                  // calls on the session's interfaces
    int redraws = 0;
    int nodesGiven = 0;

    ImpInterface *Import();
    Interface *Core();

    // The id of a material or texture by its address; -1 when unknown.
    int MaterialId(const MtlBase *m) const;
    // The id of a material of the session by its address; -1 for anything
    // else, textures included.
    int StdMaterialId(const MtlBase *m) const;

    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

private:
    struct Interfaces; // the import interface, core interface and library view
    std::unique_ptr<Interfaces> interfaces;
};

// Starts a new session: releases every object of the previous one, applies
// the configuration (gamma manager included) and answers the session. The
// session object itself is reused, so references to it and its interfaces
// stay good; pointers to the objects it held do not.
HOSTAPI Session &NewSession(const HostConfig &config = HostConfig());
HOSTAPI Session &CurrentSession();

// Assertion failures reported through assert1 since the session began.
HOSTAPI int AssertionFailures();

// The host's shortest float form: the shortest decimal that reads back to
// the same single-precision value.
HOSTAPI std::string FormatFloat(float v);

// One import as the command-line host ran it.
struct ImportRun {
    std::string file;
    int result = 0;
};

// Placement options as the host last saw them confirmed.
struct ConfirmedOptions {
    int createSceneEntries = 0;
    int newLibrary = 0;
};

// The session's whole state as one JSON object.
HOSTAPI std::string StateJson(const Session &s, const std::vector<ImportRun> &imports,
                              const ConfirmedOptions &options);

// The same text written to a stream as it is made; false when a write
// failed.
HOSTAPI bool WriteStateJson(std::FILE *out, const Session &s, const std::vector<ImportRun> &imports,
                            const ConfirmedOptions &options);

// The same state as a short text for people: imports, materials with their
// colours, amounts and channel trees, the library and the scene.
HOSTAPI std::string StateSummary(const Session &s, const std::vector<ImportRun> &imports,
                                 const ConfirmedOptions &options);

// The same text written to a stream as it is made; false when a write
// failed.
HOSTAPI bool WriteStateSummary(std::FILE *out, const Session &s, const std::vector<ImportRun> &imports,
                               const ConfirmedOptions &options);

// The stand-in object behind a host pointer, or null when the pointer is null
// or is not that kind of stand-in object. It works from any host interface
// to any state class, and to Recorded for the id, class and call log:
//   StateOf<MaterialState>(mtl), StateOf<BitmapState>(texmap),
//   StateOf<NodeState>(impNode), StateOf<Recorded>(texmap)->rec.calls
template <class State, class Host>
State *StateOf(Host *p)
{
    return dynamic_cast<State *>(p);
}

} // namespace standin
