// Shared pieces of the builder tests: records built in code, a fixture that
// starts a host session for every test, and look-ups into the host's state.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "builder/material_table.h"
#include "standin/model.h"

namespace bt {

using standin::BitmapState;
using standin::Channel;
using standin::CubicState;
using standin::MaterialState;
using standin::MirrorState;
using standin::MultiState;
using standin::Recorded;
using standin::StateOf;
using standin::SxpState;

template <size_t N>
void CopyName(char (&dst)[N], const char *src)
{
    std::memset(dst, 0, N);
    std::strncpy(dst, src, N - 1);
}

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
using SxpData = std::unique_ptr<SxpBlock, FreeDeleter>;

// An SXP data block in the reader's layout: the byte count, then the bytes,
// in one heap block.
inline SxpData NewSxpBlock(const std::vector<unsigned char> &bytes)
{
    SxpData b(static_cast<SxpBlock *>(std::malloc(sizeof(SxpBlock) + bytes.size())));
    b->count = static_cast<int32_t>(bytes.size());
    if (!bytes.empty())
        std::memcpy(b->Data(), bytes.data(), bytes.size());
    return b;
}

// A complete material record as the reader hands it over, owning its slots.
// The slots come from the reader and go back to it; the SXP blocks are the
// test's own and are taken out of the slots before those are released.
class TestRecord {
public:
    TestRecord() { InitMaterialRecord(&rec); }
    ~TestRecord()
    {
        for (MapSlot *s : rec.maps) {
            if (s) {
                s->map.sxpData = nullptr;
                s->mask.sxpData = nullptr;
            }
        }
        ReleaseMapSlots(&rec);
    }
    TestRecord(const TestRecord &) = delete;
    TestRecord &operator=(const TestRecord &) = delete;

    // The slot, made with its defaults on first use (as an SXP chunk alone
    // would: not enabled).
    MapSlot &Slot(int i)
    {
        if (!rec.maps[i])
            rec.maps[i] = NewMapSlot(i);
        return *rec.maps[i];
    }
    // A map channel that has been read: enabled, with a file name and amount.
    MapSlot &Map(int i, const char *fileName, int amount = 100)
    {
        MapSlot &s = Slot(i);
        s.enabled = 1;
        s.amount = amount;
        CopyName(s.map.fileName, fileName);
        return s;
    }
    void Mask(int i, const char *fileName) { CopyName(Slot(i).mask.fileName, fileName); }
    // SXP data for the slot's map or mask.
    void MapData(int i, const std::vector<unsigned char> &bytes) { Slot(i).map.sxpData = Block(bytes); }
    void MaskData(int i, const std::vector<unsigned char> &bytes) { Slot(i).mask.sxpData = Block(bytes); }

    MaterialRecord rec;

private:
    SxpBlock *Block(const std::vector<unsigned char> &bytes)
    {
        blocks.push_back(NewSxpBlock(bytes));
        return blocks.back().get();
    }
    std::vector<SxpData> blocks;
};

// Map parameters of a slot's map or mask, with their defaults, for the
// texture builder on its own.
inline MapParams DefaultParams(int slot, int isMask = 0)
{
    MapParams p;
    std::memset(&p, 0, sizeof p);
    InitMapParams(&p, slot, isMask);
    return p;
}

// The amount fraction as its definition gives it: the exact product of the
// percentage and the single-precision 0.01, rounded once to single precision.
inline float Fraction(int percent)
{
    return static_cast<float>(static_cast<double>(percent) * static_cast<double>(0.01f));
}

inline float Product(float a, float b)
{
    return static_cast<float>(static_cast<double>(a) * static_cast<double>(b));
}

inline uint32_t Bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Operation names of a call log, optionally only those named in `only`.
inline std::vector<std::string> Ops(const Recorded *r, const std::vector<std::string> &only = {})
{
    std::vector<std::string> out;
    for (const auto &c : r->rec.calls) {
        bool keep = only.empty();
        for (const auto &o : only)
            keep = keep || c.op == o;
        if (keep)
            out.push_back(c.op);
    }
    return out;
}

inline int CountOps(const Recorded *r, const std::string &op)
{
    int n = 0;
    for (const auto &c : r->rec.calls)
        n += c.op == op ? 1 : 0;
    return n;
}

// The channel (or sub-map) i, or null when nothing was ever done to it.
template <class Map>
const Channel *Find(const Map &maps, int i)
{
    const auto it = maps.find(i);
    return it == maps.end() ? nullptr : &it->second;
}

// Every test starts a fresh host and an empty MaterialTable.
class BuilderTest : public ::testing::Test {
protected:
    void SetUp() override { StartSession(standin::HostConfig()); }
    void TearDown() override { ReleaseMaterialTable(); }

    void StartSession(const standin::HostConfig &config)
    {
        ReleaseMaterialTable();
        session = &standin::NewSession(config);
    }
    void WithoutSxpTextures()
    {
        standin::HostConfig config;
        config.sxpTextures = false;
        StartSession(config);
    }

    // Builds the record's material and answers the host's state of it.
    MaterialState *Build(const TestRecord &r)
    {
        const int before = MaterialTableCount();
        EXPECT_EQ(1, BuildStandardMaterial(&r.rec));
        EXPECT_EQ(before + 1, MaterialTableCount());
        MaterialState *m = StateOf<MaterialState>(MaterialTableAt(MaterialTableCount() - 1));
        EXPECT_NE(nullptr, m);
        return m;
    }

    // The texture in channel ch of m; fails the test when the channel holds
    // none.
    static Texmap *TextureIn(const MaterialState *m, int ch)
    {
        const Channel *c = Find(m->maps, ch);
        EXPECT_NE(nullptr, c) << "channel " << ch;
        return c ? c->texture : nullptr;
    }

    standin::Session *session = nullptr;
};

} // namespace bt
