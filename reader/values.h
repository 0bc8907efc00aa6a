// What the reader makes of a chunk's bytes: the little-endian loads and the
// conversions of the file's values into the record's. The reader and the
// command-line host's chunk inspector (which shows what the reader makes
// of each leaf) both use these, so that they cannot drift apart.
#pragma once

#include <cstdint>
#include <cstring>

namespace chunk_values {

// Little-endian decoding, byte by byte.
inline uint16_t LoadU16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int16_t LoadI16(const uint8_t *p) { return static_cast<int16_t>(LoadU16(p)); }
inline int32_t LoadI32(const uint8_t *p) { return static_cast<int32_t>(LoadU32(p)); }
inline float FloatFromWord(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
inline float LoadF32(const uint8_t *p) { return FloatFromWord(LoadU32(p)); }

// The float-to-integer conversion of a 32-bit x86 build: a value in range
// truncates toward zero; one out of range, infinite or NaN gives the
// integer indefinite value 0x80000000.
inline bool InInt32Range(double v) { return v > -2147483649.0 && v < 2147483648.0; }
inline int32_t TruncateToInt32(double v) { return InInt32Range(v) ? static_cast<int32_t>(v) : INT32_MIN; }

// The low 8 and 16 bits of a converted value.
inline uint8_t LowByte(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu); }
inline int16_t LowWord(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
}

// A component of the float colour leaf: times 255, kept in double,
// truncated, its low 8 bits kept.
inline double ColourProduct(float v) { return static_cast<double>(v) * 255.0; }
inline uint8_t ColourByteOf(float v) { return LowByte(TruncateToInt32(ColourProduct(v))); }

// The fraction percentage leaf: times 100, kept in double, truncated, its
// low 16 bits kept.
inline double PercentProduct(float v) { return static_cast<double>(v) * 100.0; }
inline int16_t PercentOf(float v) { return LowWord(TruncateToInt32(PercentProduct(v))); }

// The older blur leaf: (v - 1) / 7, in double, held to 0 to 1.
inline double OldBlurOf(float v)
{
    constexpr float kOldBlurScale = 0.14285715f; // 1 / 7 in single precision
    const double blur = (static_cast<double>(v) - 1.0) * static_cast<double>(kOldBlurScale);
    return blur < 0.0 ? 0.0 : blur > 1.0 ? 1.0 : blur;
}

// The bump channel's amount from its integer or fraction percentage leaf:
// four times the percentage, at most 100.
inline int32_t BumpAmountOf(int16_t percent) { return percent > 20 ? 100 : percent * 4; }

} // namespace chunk_values
