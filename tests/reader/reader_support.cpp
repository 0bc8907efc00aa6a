#include "reader_support.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#if !defined(_WIN32)
#  include <thread>
#  include <unistd.h>
#endif

std::ostream &operator<<(std::ostream &os, RGB24 c)
{
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

namespace rt {

namespace {

std::function<int(size_t)> &BuilderAnswer()
{
    static std::function<int(size_t)> answer;
    return answer;
}

CapturedParams CopyParams(const MapParams &p)
{
    CapturedParams c{p, std::nullopt};
    c.params.sxpData = nullptr;
    if (p.sxpData) {
        const SxpBlock *b = p.sxpData;
        c.sxp = std::vector<uint8_t>(b->Data(), b->Data() + b->count);
    }
    return c;
}

} // namespace

std::vector<CapturedEntry> &Captured()
{
    static std::vector<CapturedEntry> entries;
    return entries;
}

void SetBuilderAnswers(std::function<int(size_t)> answer) { BuilderAnswer() = std::move(answer); }

int CaptureEntry(const MaterialRecord *record)
{
    CapturedEntry e;
    e.record = *record;
    for (int i = 0; i < kSlotCount; ++i) {
        e.record.maps[i] = nullptr;
        if (const MapSlot *s = record->maps[i])
            e.slots[i] = CapturedSlot{s->enabled, s->amount, CopyParams(s->map), CopyParams(s->mask)};
    }
    e.blocksHeld = ReaderMemoryUse().blocks;
    const size_t index = Captured().size();
    Captured().push_back(e);
    return BuilderAnswer() ? BuilderAnswer()(index) : 1;
}

Outcome Read(const std::vector<uint8_t> &bytes)
{
    Captured().clear();
    vt::MemoryFile file(bytes);
    const int result = ParseChunk(file.get(), nullptr);
    return Outcome{result, Captured()};
}

Outcome Read(const vt::ChunkWriter &w)
{
    EXPECT_TRUE(w.balanced());
    return Read(w.data());
}

#if !defined(_WIN32)
Outcome ReadFromPipe(const std::vector<uint8_t> &bytes)
{
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return Outcome{-1, {}};
    }
    std::thread writer([&bytes, in = ends[1]] {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = write(in, bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                break;
            at += static_cast<size_t>(n);
        }
        close(in);
    });
    Captured().clear();
    FILE *f = fdopen(ends[0], "rb");
    EXPECT_NE(f, nullptr);
    const int result = f ? ParseChunk(f, nullptr) : -1;
    if (f) {
        while (std::fgetc(f) != EOF) // what the read left, so that the writer ends
            ;
        std::fclose(f);
    }
    writer.join();
    return Outcome{result, Captured()};
}
#endif

#if defined(__GLIBC__)
Outcome ReadFromAStreamSizedZero(const std::vector<uint8_t> &bytes)
{
    struct Bytes {
        const std::vector<uint8_t> *bytes;
        off64_t at;
        size_t given; // a read that went back and read again stops
    };
    cookie_io_functions_t io{};
    io.read = [](void *cookie, char *buffer, size_t n) -> ssize_t {
        auto *b = static_cast<Bytes *>(cookie);
        const size_t size = b->bytes->size();
        if (b->given > 2 * size + 65536) {
            ADD_FAILURE() << "the stream was read again from before where it was";
            return -1;
        }
        const size_t at = b->at < 0 ? size : std::min(size, static_cast<size_t>(b->at));
        const size_t k = std::min(n, size - at);
        std::memcpy(buffer, b->bytes->data() + at, k);
        b->at = static_cast<off64_t>(at + k);
        b->given += k;
        return static_cast<ssize_t>(k);
    };
    io.seek = [](void *cookie, off64_t *offset, int whence) {
        auto *b = static_cast<Bytes *>(cookie);
        const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? b->at : 0; // its end: 0
        if (base + *offset < 0)
            return -1;
        b->at = *offset = base + *offset;
        return 0;
    };
    Bytes b{&bytes, 0, 0};
    Captured().clear();
    FILE *f = fopencookie(&b, "rb", io);
    EXPECT_NE(f, nullptr);
    const int result = f ? ParseChunk(f, nullptr) : -1;
    if (f)
        std::fclose(f);
    return Outcome{result, Captured()};
}
#endif

std::vector<uint8_t> OneEntry(const Body &body)
{
    vt::ChunkWriter w;
    w.begin(0x3DAA).begin(0xAFFF);
    body(w);
    w.end().end();
    EXPECT_TRUE(w.balanced());
    return w.data();
}

CapturedEntry ReadEntry(const Body &body)
{
    const Outcome o = Read(OneEntry(body));
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.entries.size(), 1u);
    if (o.entries.size() != 1) {
        CapturedEntry none{};
        return none;
    }
    return o.entries[0];
}

int ReadResult(const Body &body) { return Read(OneEntry(body)).result; }

MaterialRecord DefaultRecord()
{
    MaterialRecord r;
    std::memset(&r, 0, sizeof r);
    r.shading = 3;
    r.shininess = 50;
    r.shinStrength = 71;
    r.wireSize = 1.0f;
    return r;
}

MapParams DefaultParams(int slot, int isMask)
{
    MapParams p;
    std::memset(&p, 0, sizeof p);
    if (slot == kReflectionSlot && !isMask) {
        p.isReflection = 1;
        p.cubicShade = 4;
        p.cubicSize = 100;
        p.cubicNth = 1;
        return p;
    }
    p.blur = FloatFromBits(0x3DCCCCCC); // 10 x 0.01f: the tie rounds to even
    p.uScale = p.vScale = 1.0f;
    p.angleCos = 1.0f;
    p.tint2 = RGB24{255, 255, 255};
    p.redTint = RGB24{255, 0, 0};
    p.greenTint = RGB24{0, 255, 0};
    p.blueTint = RGB24{0, 0, 255};
    return p;
}

void ExpectRecordEq(const MaterialRecord &e, const MaterialRecord &a)
{
    EXPECT_STREQ(e.name, a.name);
    EXPECT_EQ(e.ambient, a.ambient);
    EXPECT_EQ(e.diffuse, a.diffuse);
    EXPECT_EQ(e.specular, a.specular);
    EXPECT_EQ(e.transparency, a.transparency);
    EXPECT_EQ(e.shading, a.shading);
    EXPECT_EQ(e.flags, a.flags);
    EXPECT_EQ(e.optionFlags, a.optionFlags);
    EXPECT_EQ(e.shininess, a.shininess);
    EXPECT_EQ(e.shinStrength, a.shinStrength);
    EXPECT_EQ(e.falloff, a.falloff);
    EXPECT_EQ(e.reflectBlur, a.reflectBlur);
    EXPECT_EQ(e.selfIllum, a.selfIllum);
    EXPECT_EQ(BitsOfFloat(e.wireSize), BitsOfFloat(a.wireSize));
}

void ExpectParamsEq(const MapParams &e, const MapParams &a)
{
    EXPECT_EQ(e.isReflection, a.isReflection);
    EXPECT_STREQ(e.fileName, a.fileName);
    EXPECT_EQ(e.cubicShade, a.cubicShade);
    EXPECT_EQ(e.cubicAntialias, a.cubicAntialias);
    EXPECT_EQ(e.tiling, a.tiling);
    EXPECT_EQ(e.cubicSize, a.cubicSize);
    EXPECT_EQ(e.cubicNth, a.cubicNth);
    EXPECT_EQ(BitsOfFloat(e.blur), BitsOfFloat(a.blur)) << "blur " << a.blur;
    EXPECT_EQ(BitsOfFloat(e.uScale), BitsOfFloat(a.uScale));
    EXPECT_EQ(BitsOfFloat(e.vScale), BitsOfFloat(a.vScale));
    EXPECT_EQ(BitsOfFloat(e.uOffset), BitsOfFloat(a.uOffset));
    EXPECT_EQ(BitsOfFloat(e.vOffset), BitsOfFloat(a.vOffset));
    EXPECT_EQ(BitsOfFloat(e.angleSin), BitsOfFloat(a.angleSin)) << "sin " << a.angleSin;
    EXPECT_EQ(BitsOfFloat(e.angleCos), BitsOfFloat(a.angleCos)) << "cos " << a.angleCos;
    EXPECT_EQ(e.tint1, a.tint1);
    EXPECT_EQ(e.tint2, a.tint2);
    EXPECT_EQ(e.redTint, a.redTint);
    EXPECT_EQ(e.greenTint, a.greenTint);
    EXPECT_EQ(e.blueTint, a.blueTint);
}

float FloatFromBits(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

uint32_t BitsOfFloat(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

void ReaderTest::SetUp()
{
    savedGamma_ = gammaMgr;
    gammaMgr.enable = 0;
    Captured().clear();
    SetBuilderAnswers(nullptr);
    SetEntryBuilder(&CaptureEntry);
}

void ReaderTest::TearDown()
{
    gammaMgr = savedGamma_;
    SetEntryBuilder(nullptr);
    SetBuilderAnswers(nullptr);
    ReleaseReaderState();
    EXPECT_EQ(ReaderMemoryUse().blocks, 0);
    EXPECT_EQ(ReaderMemoryUse().bytes, 0u);
}

} // namespace rt
