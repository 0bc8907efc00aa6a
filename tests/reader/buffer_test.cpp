// The reader takes the same bytes whatever its stream holds in its buffer:
// reads that lie inside the buffer are copied straight out of it, reads that
// straddle its end go through the C library, and both must agree.
#include <cstdio>
#include <string>
#include <vector>

#include "reader_support.h"
#include "support/fixtures.h"

namespace {

using rt::CapturedParams;
using rt::Outcome;

struct BufferedOutcome {
    Outcome outcome;
    long position; // the stream's position after the read
};

// Reads the library from a disk file whose stream has a buffer of
// `bufferSize` bytes (0: the C library's own).
BufferedOutcome ReadThroughBuffer(const std::vector<uint8_t> &bytes, size_t bufferSize)
{
    rt::Captured().clear();
    vt::TempFile file(bytes);
    FILE *f = std::fopen(file.path().c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (!f)
        return {};
    std::vector<char> buffer(bufferSize);
    if (bufferSize != 0) {
        EXPECT_EQ(std::setvbuf(f, buffer.data(), _IOFBF, bufferSize), 0);
    }
    BufferedOutcome r;
    r.outcome.result = ParseChunk(f, nullptr);
    r.outcome.entries = rt::Captured();
    r.position = std::ftell(f);
    std::fclose(f);
    return r;
}

void ExpectSameParams(const CapturedParams &expected, const CapturedParams &actual)
{
    rt::ExpectParamsEq(expected.params, actual.params);
    EXPECT_EQ(expected.sxp, actual.sxp);
}

void ExpectSameRead(const BufferedOutcome &expected, const BufferedOutcome &actual)
{
    EXPECT_EQ(expected.outcome.result, actual.outcome.result);
    EXPECT_EQ(expected.position, actual.position);
    ASSERT_EQ(expected.outcome.entries.size(), actual.outcome.entries.size());
    for (size_t e = 0; e < expected.outcome.entries.size(); ++e) {
        SCOPED_TRACE("entry " + std::to_string(e));
        const rt::CapturedEntry &x = expected.outcome.entries[e];
        const rt::CapturedEntry &y = actual.outcome.entries[e];
        rt::ExpectRecordEq(x.record, y.record);
        for (size_t s = 0; s < x.slots.size(); ++s) {
            SCOPED_TRACE("slot " + std::to_string(s));
            ASSERT_EQ(x.slots[s].has_value(), y.slots[s].has_value());
            if (!x.slots[s])
                continue;
            EXPECT_EQ(x.slots[s]->enabled, y.slots[s]->enabled);
            EXPECT_EQ(x.slots[s]->amount, y.slots[s]->amount);
            ExpectSameParams(x.slots[s]->map, y.slots[s]->map);
            ExpectSameParams(x.slots[s]->mask, y.slots[s]->mask);
        }
    }
}

// Buffers that end inside headers, payloads, strings and skipped bodies
// (the Windows C library takes none below 2 bytes).
constexpr size_t kBufferSizes[] = {2, 3, 5, 7, 11, 64};

class ThroughAnyBuffer : public rt::ReaderTest, public ::testing::WithParamInterface<vt::Fixture> {};

TEST_P(ThroughAnyBuffer, ReadsTheSame)
{
    const std::vector<uint8_t> &bytes = GetParam().bytes;
    const BufferedOutcome expected = ReadThroughBuffer(bytes, 0);
    for (size_t size : kBufferSizes) {
        SCOPED_TRACE("buffer of " + std::to_string(size) + " bytes");
        ExpectSameRead(expected, ReadThroughBuffer(bytes, size));
    }
}

// Cuts of each library (every seventh byte): each read stops at its own
// place, with the entries before it built, however the buffer falls.
TEST_P(ThroughAnyBuffer, EveryCutFailsTheSame)
{
    const std::vector<uint8_t> &bytes = GetParam().bytes;
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        const BufferedOutcome expected = ReadThroughBuffer(head, 0);
        for (size_t size : {size_t{2}, size_t{5}, size_t{11}})
            ExpectSameRead(expected, ReadThroughBuffer(head, size));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ThroughAnyBuffer, ::testing::ValuesIn(vt::AllFixtures()),
                         [](const ::testing::TestParamInfo<vt::Fixture> &info) {
                             std::string name;
                             for (char c : info.param.name)
                                 name += (c == '-') ? '_' : c;
                             return name;
                         });

} // namespace
