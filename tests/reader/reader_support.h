// What the reader suite shares: an entry builder that keeps a deep copy of
// every entry the library walk hands on, a fixture that restores the
// host's gamma manager and checks that the reader holds nothing at the
// end, and writers of small libraries.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gamma.h"
#include "reader/reader.h"
#include "support/chunk_writer.h"

// Found by argument lookup for the global RGB24.
inline bool operator==(RGB24 a, RGB24 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool operator!=(RGB24 a, RGB24 b) { return !(a == b); }
std::ostream &operator<<(std::ostream &os, RGB24 c);

namespace rt {

// A map or mask as the builder saw it; `params.sxpData` is cleared, its
// bytes are in `sxp`.
struct CapturedParams {
    MapParams params;
    std::optional<std::vector<uint8_t>> sxp;
};

struct CapturedSlot {
    uint8_t enabled;
    int32_t amount;
    CapturedParams map;
    CapturedParams mask;
};

struct CapturedEntry {
    MaterialRecord record; // its `maps` pointers are cleared
    std::array<std::optional<CapturedSlot>, kSlotCount> slots;
    int blocksHeld; // what the reader held while the builder ran
};

// The entries built so far in this test, and what the builder answers.
std::vector<CapturedEntry> &Captured();
void SetBuilderAnswers(std::function<int(size_t index)> answer);
int CaptureEntry(const MaterialRecord *record);

struct Outcome {
    int result;
    std::vector<CapturedEntry> entries;
};

// Reads the bytes as a whole file (one ParseChunk call).
Outcome Read(const std::vector<uint8_t> &bytes);
Outcome Read(const vt::ChunkWriter &w);
#if !defined(_WIN32)
// The same through a pipe, which cannot seek or tell its position, fed by
// a thread of its own.
Outcome ReadFromPipe(const std::vector<uint8_t> &bytes);
#endif
#if defined(__GLIBC__)
// The same through a stream that seeks and tells its position but says
// its end is at 0, as a file of /proc does.
Outcome ReadFromAStreamSizedZero(const std::vector<uint8_t> &bytes);
#endif

using Body = std::function<void(vt::ChunkWriter &)>;

// A library holding one entry with the given children.
std::vector<uint8_t> OneEntry(const Body &body);
// Reads a one-entry library and answers its entry, failing the test when
// the read fails or builds anything but one entry.
CapturedEntry ReadEntry(const Body &body);
// The result of reading a one-entry library.
int ReadResult(const Body &body);

// The record of an entry with no children, after the end-of-entry fix-ups.
MaterialRecord DefaultRecord();
// Map params with their defaults.
MapParams DefaultParams(int slot, int isMask);

// Field-by-field comparisons that name the field that differs.
void ExpectRecordEq(const MaterialRecord &expected, const MaterialRecord &actual);
void ExpectParamsEq(const MapParams &expected, const MapParams &actual);

float FloatFromBits(uint32_t bits);
uint32_t BitsOfFloat(float v);

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    GammaMgr savedGamma_;
};

} // namespace rt
