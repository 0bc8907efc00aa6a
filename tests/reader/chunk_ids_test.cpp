// The chunk identifier table as the chunk inspector uses it: lookup by
// identifier, the place a chunk is recognised, payload sizes and limits.
#include <string>

#include "reader/chunk_ids.h"
#include "reader_support.h"

namespace {

// Compares the address of the row, not its contents. Two rows with the same identifier would fail
// here, since a lookup can return just one of them.
TEST(ChunkTable, EveryRowIsFoundByItsIdentifier)
{
    for (const ChunkInfo &row : kChunkTable) {
        EXPECT_EQ(FindChunk(row.id), &row) << std::hex << row.id;
        EXPECT_STREQ(ChunkName(row.id), row.name);
    }
}

// The list holds both ends of the 16-bit range and near misses such as 0x3DA9 and 0x3DAB around
// 0x3DAA, or 0xAFFE and 0xB000 around 0xAFFF. A lookup that settles for the nearest row would be
// caught.
TEST(ChunkTable, UnknownIdentifiersHaveNoRow)
{
    for (const uint16_t id : {0x0000, 0x000F, 0x0013, 0x0032, 0x3DA9, 0x3DAB, 0xA089, 0xA08B, 0xA08D, 0xA0FF,
                              0xA201, 0xA339, 0xA369, 0xAFFE, 0xB000, 0xFFFF}) {
        EXPECT_EQ(FindChunk(id), nullptr) << std::hex << id;
        EXPECT_EQ(ChunkName(id), nullptr) << std::hex << id;
    }
}

// One identifier, one place, and whether a row is expected when the two are looked up together.
struct PlaceCase {
    uint16_t id;
    uint8_t place;
    bool handled;
};

class ChunkPlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ChunkPlaces, AreWhereTheReaderHandlesThem)
{
    const PlaceCase &c = GetParam();
    // The place is a uint8_t, which a stream would print as a character, hence the int.
    EXPECT_EQ(FindChunkIn(c.id, c.place) != nullptr, c.handled) << std::hex << c.id << " in " << int(c.place);
}

// Identifiers appear with places that accept them and places that do not: 0x0030 is handled in a
// percentage and in a map, but not in a mask or directly in an entry. 0x3DFF is expected in none
// of the three places tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkPlaces,
    ::testing::Values(PlaceCase{0x3DAA, CP_TOP, true}, PlaceCase{0x3DAA, CP_LIBRARY, false},
                      PlaceCase{0xAFFF, CP_LIBRARY, true}, PlaceCase{0xAFFF, CP_TOP, false},
                      PlaceCase{0x3DFF, CP_TOP, false}, PlaceCase{0x3DFF, CP_LIBRARY, false},
                      PlaceCase{0x3DFF, CP_ENTRY, false}, PlaceCase{0xA000, CP_ENTRY, true},
                      PlaceCase{0xA000, CP_MAP, false}, PlaceCase{0xA300, CP_MAP, true},
                      PlaceCase{0xA300, CP_MASK, true}, PlaceCase{0xA300, CP_ENTRY, false},
                      PlaceCase{0x0030, CP_PERCENT, true}, PlaceCase{0x0030, CP_MAP, true},
                      PlaceCase{0x0030, CP_MASK, false}, PlaceCase{0x0030, CP_ENTRY, false},
                      PlaceCase{0xA252, CP_MAP, true}, PlaceCase{0xA252, CP_PERCENT, false},
                      PlaceCase{0xA252, CP_ENTRY, false}, PlaceCase{0x0011, CP_COLOUR, true},
                      PlaceCase{0x0011, CP_PERCENT, false}, PlaceCase{0xA310, CP_ENTRY, true},
                      PlaceCase{0xA310, CP_MAP, false}, PlaceCase{0x8000, CP_ENTRY, true},
                      PlaceCase{0xA35C, CP_MASK, true}, PlaceCase{0xA35C, CP_ENTRY, false}));

// The kind is compared as well as the size, because sizes repeat: Int16 and UInt16 both take 2
// bytes, while Empty, Raw and Children all report 0.
TEST(ChunkTable, LeafPayloadsForTheInspector)
{
    struct Leaf {
        uint16_t id;
        ChunkPayload payload;
        uint32_t size;
    };
    for (const Leaf &l : {Leaf{0x0010, ChunkPayload::FloatRgb, 12}, Leaf{0x0011, ChunkPayload::Rgb, 3},
                          Leaf{0x0030, ChunkPayload::Int16, 2}, Leaf{0x0031, ChunkPayload::Float32, 4},
                          Leaf{0xA087, ChunkPayload::Float32, 4}, Leaf{0xA100, ChunkPayload::Int16, 2},
                          Leaf{0xA310, ChunkPayload::Reflection, 12}, Leaf{0xA351, ChunkPayload::UInt16, 2},
                          Leaf{0xA368, ChunkPayload::Rgb, 3}, Leaf{0xA081, ChunkPayload::Empty, 0},
                          Leaf{0xA320, ChunkPayload::Raw, 0}, Leaf{0xA200, ChunkPayload::Children, 0}}) {
        const ChunkInfo *c = FindChunk(l.id);
        // Fatal, since the lines below read through the pointer.
        ASSERT_NE(c, nullptr) << std::hex << l.id;
        EXPECT_EQ(c->payload, l.payload) << std::hex << l.id;
        EXPECT_EQ(ChunkPayloadSize(c->payload), l.size) << std::hex << l.id;
    }
    // The limit counts the terminating NUL: 17 bytes hold a name of 16 characters.
    EXPECT_EQ(FindChunk(0xA000)->stringLimit, 17);
    EXPECT_EQ(FindChunk(0xA300)->stringLimit, 13);
}

} // namespace
