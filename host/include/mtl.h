// Materials and textures of the host.
#pragma once

#include "hoststr.h"
#include "maxtypes.h"

class Texmap;

class Animatable {
public:
    virtual ~Animatable() = default;
    // Another interface of the same object, by its id; null when the object
    // has none by that id.
    virtual void *GetInterface(ULONG id)
    {
        (void)id;
        return nullptr;
    }
};

class ReferenceTarget : public Animatable {};

// Everything that has a name and numbered sub-maps: materials and textures.
class MtlBase : public ReferenceTarget {
public:
    virtual void SetName(CStr name) = 0;
    virtual CStr &GetName() = 0;
    // Puts a texture into sub-map (or texture channel) i; null empties it.
    virtual void SetSubTexmap(int i, Texmap *m) = 0;
    virtual Texmap *GetSubTexmap(int i) = 0;
};

class Mtl : public MtlBase {};

// The Standard material.
class StdMat2 : public Mtl {
public:
    virtual void SetShading(int s) = 0;
    virtual void SetAmbient(Color c, TimeValue t) = 0;
    virtual void SetDiffuse(Color c, TimeValue t) = 0;
    virtual void SetFilter(Color c, TimeValue t) = 0;
    virtual void SetSpecular(Color c, TimeValue t) = 0;
    virtual void SetShininess(float v, TimeValue t) = 0;
    virtual void SetShinStr(float v, TimeValue t) = 0;
    virtual void SetOpacity(float v, TimeValue t) = 0;
    virtual void SetOpacFalloff(float v, TimeValue t) = 0;
    virtual void SetFalloffOut(int onOff) = 0;
    virtual void SetSelfIllum(float v, TimeValue t) = 0;
    virtual void SetWireSize(float v, TimeValue t) = 0;
    virtual void SetFaceMap(int onOff) = 0;
    virtual void SetSoften(int onOff) = 0;
    virtual void SetWire(int onOff) = 0;
    virtual void SetTwoSided(int onOff) = 0;
    virtual void SetTransparencyType(int type) = 0;
    virtual void SetWireUnits(int onOff) = 0;
    virtual void SetTexmapAmt(int channel, float amount, TimeValue t) = 0;
    virtual void EnableMap(int channel, int onOff) = 0;
};

class Texmap : public MtlBase {
public:
    // The texture's own output amount.
    virtual void SetOutputLevel(TimeValue t, float v) = 0;
    // The general setting every texture has: the kind of slot it is made for.
    virtual void InitSlotType(int type) = 0;
};

// Coordinate generator of a bitmap texture.
class StdUVGen {
public:
    virtual ~StdUVGen() = default;
    virtual void SetUOffs(float v, TimeValue t) = 0;
    virtual void SetVOffs(float v, TimeValue t) = 0;
    virtual void SetUScl(float v, TimeValue t) = 0;
    virtual void SetVScl(float v, TimeValue t) = 0;
    virtual void SetAng(float radians, TimeValue t) = 0;
    virtual void SetBlur(float v, TimeValue t) = 0;
    virtual void SetBlurOffs(float v, TimeValue t) = 0;
    virtual void SetTextureTiling(int tiling) = 0;
};

// Output settings of a texture.
class TextureOutput {
public:
    virtual ~TextureOutput() = default;
    virtual void SetInvert(int onOff) = 0;
};

class BitmapTex : public Texmap {
public:
    virtual void SetMapName(const char *name) = 0;
    virtual void SetAlphaSource(int source) = 0;
    virtual void SetAlphaHandling(int mode) = 0;
    virtual void SetFilterType(int type) = 0;
    virtual StdUVGen *GetUVGen() = 0;
    virtual TextureOutput *GetTexout() = 0;
};

// A texture of several sub-maps and colours: mix, tint, composite.
class MultiTex : public Texmap {
public:
    virtual void SetNumSubTexmaps(int n) = 0;
    virtual void SetColor(int i, Color c, TimeValue t) = 0;
};

// A procedural (SXP) texture. The data address points just after the
// 32-bit byte count of an SXP block; the host copies what it keeps.
class Tex3D : public Texmap {
public:
    virtual void ReadSXPData(const char *name, void *sxpData) = 0;
};

class StdCubic : public Texmap {
public:
    virtual void SetSize(int n, TimeValue t) = 0;
    virtual void SetDoNth(int onOff) = 0;
    virtual void SetNth(int n) = 0;
};

class StdMirror : public Texmap {
public:
    virtual void SetDoNth(int onOff) = 0;
    virtual void SetNth(int n) = 0;
};

// Factories of the core library.
HOSTAPI StdMat2 *NewDefaultStdMat();
HOSTAPI BitmapTex *NewDefaultBitmapTex();
HOSTAPI MultiTex *NewDefaultMixTex();
HOSTAPI MultiTex *NewDefaultTintTex();
HOSTAPI MultiTex *NewDefaultCompositeTex();
HOSTAPI StdCubic *NewDefaultStdCubic();
HOSTAPI StdMirror *NewDefaultStdMirror();
// The procedural texture that reads the SXP file name, or null when the host
// has none for it.
HOSTAPI Tex3D *GetSXPReaderClass(const char *name);
