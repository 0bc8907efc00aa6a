#include <cmath>
#include <cstdint>
#include <cstring>

#include "builder/builder.h"

namespace {

// Tiling modes of a coordinate generator.
constexpr int kTilingNone = 0;
constexpr int kTilingWrap = 3;    // wrap in u and v
constexpr int kTilingMirror = 12; // mirror in u and v

// The slot type a reflection bitmap is made for.
constexpr int kReflectionSlotType = 1;

int Bit(uint16_t word, uint16_t bit)
{
    return (word & bit) ? 1 : 0;
}

// Hands the name to the bitmap through a host string that lives for the one
// call.
void SetFileName(BitmapTex *bmt, const char *name)
{
    bmt->SetMapName(CStr(name));
}

Texmap *BuildReflectionBitmap(const MapParams *p, const MaterialRecord *record)
{
    BitmapTex *bmt = NewDefaultBitmapTex();
    SetFileName(bmt, p->fileName);
    // Single-precision constants, the expression evaluated wider and its
    // result rounded once.
    const float blurOffset = static_cast<float>(static_cast<double>(record->reflectBlur) * 0.0025f + 0.001f);
    bmt->GetUVGen()->SetBlurOffs(blurOffset, 0);
    bmt->InitSlotType(kReflectionSlotType);
    return bmt;
}

Texmap *BuildSxpTexture(const MapParams *p, int *sxpDataApplied)
{
    Tex3D *sxp = GetSXPReaderClass(p->fileName);
    if (sxp && p->sxpData) {
        sxp->ReadSXPData(p->fileName, p->sxpData->Data());
        *sxpDataApplied = 1;
    }
    return sxp;
}

// The angle of a map's rotation, from its sine and cosine, kept for the
// pair last seen: most maps of a library share their rotation, most often
// none.
class AngleCache {
public:
    float Angle(float sine, float cosine)
    {
        uint32_t s, c;
        std::memcpy(&s, &sine, sizeof s);
        std::memcpy(&c, &cosine, sizeof c);
        if (!known_ || s != sineBits_ || c != cosineBits_) {
            angle_ = static_cast<float>(-std::atan2(static_cast<double>(sine), static_cast<double>(cosine)));
            sineBits_ = s;
            cosineBits_ = c;
            known_ = true;
        }
        return angle_;
    }

private:
    bool known_ = false;
    uint32_t sineBits_ = 0, cosineBits_ = 0;
    float angle_ = 0.0f;
};
AngleCache angleCache;

int TilingMode(uint16_t tiling)
{
    if (tiling & TF_MIRROR)
        return kTilingMirror;
    if (tiling & TF_NO_TILE)
        return kTilingNone;
    return kTilingWrap;
}

Texmap *BuildBitmap(const MapParams *p)
{
    BitmapTex *bmt = NewDefaultBitmapTex();
    SetFileName(bmt, p->fileName);
    bmt->SetAlphaSource(Bit(p->tiling, TF_ALPHA_SOURCE));
    bmt->SetAlphaHandling(Bit(p->tiling, TF_IGNORE_ALPHA) ? 3 : 0);
    bmt->SetFilterType(Bit(p->tiling, TF_SUMMED_AREA));

    StdUVGen *uv = bmt->GetUVGen();
    uv->SetUOffs(p->uOffset, 0);
    uv->SetVOffs(-p->vOffset, 0);
    uv->SetUScl(p->uScale, 0);
    uv->SetVScl(p->vScale, 0);
    uv->SetAng(angleCache.Angle(p->angleSin, p->angleCos), 0);
    uv->SetBlur(p->blur + 1.0f, 0);
    uv->SetTextureTiling(TilingMode(p->tiling));

    bmt->GetTexout()->SetInvert(Bit(p->tiling, TF_INVERT));
    return bmt;
}

// A two-colour mix or an RGB tint around t, when the map asks for one.
Texmap *Wrap(Texmap *t, const MapParams *p)
{
    if (p->tiling & TF_TINT) {
        MultiTex *mix = NewDefaultMixTex();
        mix->SetColor(0, ColorFromRGB24(p->tint1), 0);
        mix->SetColor(1, ColorFromRGB24(p->tint2), 0);
        mix->SetSubTexmap(2, t);
        return mix;
    }
    if (p->tiling & TF_RGB_TINT) {
        MultiTex *tint = NewDefaultTintTex();
        tint->SetColor(0, ColorFromRGB24(p->redTint), 0);
        tint->SetColor(1, ColorFromRGB24(p->greenTint), 0);
        tint->SetColor(2, ColorFromRGB24(p->blueTint), 0);
        tint->SetSubTexmap(0, t);
        return tint;
    }
    return t;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

Texmap *BuildTexture(const MapParams *params, const MaterialRecord *record, int *sxpDataApplied)
{
    *sxpDataApplied = 0;
    if (params->isReflection)
        return BuildReflectionBitmap(params, record);
    Texmap *t = IsSxpFileName(params->fileName) ? BuildSxpTexture(params, sxpDataApplied)
                                                : BuildBitmap(params);
    return Wrap(t, params);
}

int IsSxpFileName(const char *name)
{
    // The extension follows the last dot of the last path component. It is
    // "sxp" exactly when the name ends in ".sxp": the three letters after
    // that dot leave no room for a separator or another dot.
    const std::size_t n = std::strlen(name);
    if (n < 4)
        return 0;
    const char *tail = name + n - 4;
    return tail[0] == '.' && AsciiLower(tail[1]) == 's' && AsciiLower(tail[2]) == 'x' && AsciiLower(tail[3]) == 'p'
               ? 1
               : 0;
}
